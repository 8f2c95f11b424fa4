// Counterparty and product rows of an import run: the duplicate test on the
// code, generated codes, upper-casing, category look-up, quoting, the result
// lines and their error-log copies, and a row that raises.
#include "ImportFixture.h"
#include "settings/SettingsValues.h"

namespace importtest {
namespace {

using namespace tools;

const QStringList kHeader = {"单位编号", "单位名称", "类别", "备注"};

TEST_F(ImportTest, CounterpartyRowsAreImportedOneByOneAndDuplicatesRefused) {
  Exec({QStringLiteral("insert into aa_company(companyid,name,tablecode) values(40,'旧单位','K-03')"),
        QStringLiteral("insert into aa_companytype(companytypeid,name) values(7,'客户')")});
  const RunResult run = RunImport(kImportCompanies, {kHeader,
                                                     {" K-01 ", "北京公司", "客户", "大客户"},
                                                     {"K-03", "重复的", "", ""},
                                                     {"K'02", "O'Neil", "没有的类别", "It's"},
                                                     {"", "无编号单位", "", ""},
                                                     {"k-01", "又一个", "", ""}});
  EXPECT_EQ(run.imported, (QStringList{"导入成功！行(2)", "导入成功！行(4)", "导入成功！行(5)"}));
  EXPECT_EQ(run.failed, (QStringList{"导入失败！行(3)单位编号重复！", "导入失败！行(6)单位编号重复！"}));
  EXPECT_EQ(ImportLogLines(), run.failed);
  EXPECT_EQ(
      Rows(QStringLiteral("select tablecode,name,namecode,companytypeid,remark,startdate,updatetime,updateop "
                          "from aa_company where companyid<>40 order by companyid")),
      (QStringList{"K-01,北京公司,BJGS,7,大客户,2024-03-05,2024-03-05 09:00:00,张三",
                   "K'02,O'Neil,O'Neil,0,It's,2024-03-05,2024-03-05 09:00:00,张三",
                   "DW0004,无编号单位,WBHDW,0,,2024-03-05,2024-03-05 09:00:00,张三"}));
}

// A counterparty needs its name, as its editor requires: a row with a code
// and no name (or blanks for a name) is refused with the editor's message.
TEST_F(ImportTest, ACounterpartyRowWithoutANameIsRefusedAsTheEditorRefusesIt) {
  const RunResult run = RunImport(
      kImportCompanies, {kHeader, {"K-01", "", "", "备注"}, {"K-02", "   ", "", ""}, {"K-03", "甲", "", ""}});
  EXPECT_EQ(run.failed, (QStringList{"导入失败！行(2)单位名称不能为空，请重新输入！",
                                     "导入失败！行(3)单位名称不能为空，请重新输入！"}));
  EXPECT_EQ(run.imported, QStringList{"导入成功！行(4)"});
  EXPECT_EQ(Rows(QStringLiteral("select tablecode from aa_company")), QStringList{"K-03"});
}

TEST_F(ImportTest, CounterpartyNamesAreUpperCasedWhenTheSettingSaysSoAndUnmappedColumnsAreNotWritten) {
  settings::UpperCaseNames = true;
  const RunResult run =
      RunImport(kImportCompanies, {kHeader, {"A1", "abc公司", "客户", "备注"}}, {"类别", "备注"});
  EXPECT_EQ(run.imported, QStringList{"导入成功！行(2)"});
  EXPECT_EQ(Rows(QStringLiteral("select name,namecode,companytypeid,remark from aa_company")),
            QStringList{"ABC公司,ABCGS,0,"});
}

// An empty code cell asks for a generated code, as an empty code box does: it
// is never a duplicate, also beside rows whose stored code is empty.
TEST_F(ImportTest, EmptyCodesGetGeneratedCodesBesideACounterpartyWhoseCodeIsEmpty) {
  Exec({QStringLiteral("insert into aa_company(companyid,name,tablecode) values(40,'空编号','')")});
  const RunResult run = RunImport(kImportCompanies, {kHeader, {"", "甲", "", ""}, {" ", "乙", "", ""}});
  EXPECT_EQ(run.imported, (QStringList{"导入成功！行(2)", "导入成功！行(3)"}));
  EXPECT_TRUE(run.failed.isEmpty());
  EXPECT_EQ(
      Rows(QStringLiteral("select tablecode,name from aa_company where companyid<>40 order by companyid")),
      (QStringList{"DW0001,甲", "DW0002,乙"}));
}

// A cell longer than its field takes fails its row with the field named; the
// line and its log copy stay short, and nothing of the row is written.
TEST_F(ImportTest, ACellTooLongForItsFieldFailsTheRowNamingTheField) {
  const QString longName(201, QChar(u'名'));
  const QString longRemark(32767, QLatin1Char('r'));
  const RunResult run =
      RunImport(kImportCompanies, {kHeader,
                                   {"A1", longName, "", ""},
                                   {QString(51, QLatin1Char('c')), "乙", "", ""},
                                   {"A3", "丙", "", longRemark},
                                   {"A4", longName.left(200), "", QString(255, QLatin1Char('r'))}});
  EXPECT_EQ(run.failed, (QStringList{"导入失败！行(2)单位名称过长，不能超过200个字符！",
                                     "导入失败！行(3)单位编号过长，不能超过50个字符！",
                                     "导入失败！行(4)备注过长，不能超过255个字符！"}));
  EXPECT_EQ(run.imported, QStringList{"导入成功！行(5)"});
  EXPECT_EQ(ImportLogLines(), run.failed);
  EXPECT_EQ(Rows(QStringLiteral("select tablecode from aa_company")), QStringList{"A4"});
}

// A row whose category look-up cannot run fails with the reason; the rows
// after it are still imported.
TEST_F(ImportTest, ARowThatRaisesGetsItsLineAndTheRunGoesOn) {
  Exec({QStringLiteral("drop table aa_companytype"),
        QStringLiteral("create table t_types(id integer, name text)"),
        QStringLiteral("insert into t_types values(7,'客户'),(8,'坏')"),
        QStringLiteral(
            "create view aa_companytype as select case when name='坏' then abs(-9223372036854775808) "
            "else id end as companytypeid, name from t_types")});
  const RunResult run = RunImport(kImportCompanies, {kHeader,
                                                     {"A1", "一", "客户", ""},
                                                     {"A2", "二", "坏", ""},
                                                     {"A3", "三", "客户", ""},
                                                     {"A4", "四", "", ""}});
  EXPECT_EQ(run.imported, (QStringList{"导入成功！行(2)", "导入成功！行(4)", "导入成功！行(5)"}));
  ASSERT_EQ(run.failed.size(), 1);
  EXPECT_TRUE(run.failed[0].startsWith(QStringLiteral("导入失败！行(3)"))) << run.failed[0].toStdString();
  EXPECT_GT(run.failed[0].size(), QStringLiteral("导入失败！行(3)").size());
  EXPECT_EQ(ImportLogLines(), run.failed);
  EXPECT_EQ(Rows(QStringLiteral("select tablecode from aa_company order by companyid")),
            (QStringList{"A1", "A3", "A4"}));
}

TEST_F(ImportTest, AColumnTheSheetLacksFailsEveryRowWithItsReason) {
  const QString path = Path(QStringLiteral("lack.xlsx"));
  WriteXlsx(path, {kHeader, {"A1", "一", "", ""}});
  auto sheet = plat::sheet::SheetSource::Open(path);
  sheet->SelectSheet(QStringLiteral("Sheet1"));
  ImportMap map = BuildImportMap(kImportCompanies, sheet->ColumnNames());
  map[3].value = QStringLiteral("说明");
  const RunResult run = RunImportFrom(kImportCompanies, *sheet, map);
  EXPECT_EQ(run.failed, QStringList{"导入失败！行(2)工作表中没有列：说明"});
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("0"));
}

TEST_F(ImportTest, ProductRowsUseTheirOwnTableCodeRuleAndCategories) {
  Exec({QStringLiteral("insert into aa_goodstype(goodstypeid,name) values(3,'配件')")});
  const RunResult run = RunImport(
      kImportProducts, {{"产品编号", "产品名称", "规格型号", "类别", "单位", "进价", "售价", "条码", "备注"},
                        {"", "abc螺丝", "M6", "配件", "个", "#n:1.5", "", "690", "r"},
                        {"P-2", "垫片", "", "", "", "abc", "", "", ""}});
  EXPECT_EQ(run.imported, QStringList{"导入成功！行(2)"});
  // A price that is no number refuses the row before anything is written.
  EXPECT_EQ(run.failed, QStringList{"导入失败！行(3)价格格式错误！"});
  EXPECT_EQ(
      Rows(QStringLiteral("select tablecode,name,namecode,goodsmodal,goodstypeid,unit_name,pprice,sprice,"
                          "barcode,remark,updateop from aa_goods")),
      QStringList{"CP0001,abc螺丝,abcLS,M6,3,个,1.5,0,690,r,张三"});
}

TEST_F(ImportTest, ASheetWithoutDataRowsReportsNothing) {
  int progressEnd = 0;
  const QString path = Path(QStringLiteral("empty.xlsx"));
  WriteXlsx(path, {kHeader});
  auto sheet = plat::sheet::SheetSource::Open(path);
  sheet->SelectSheet(QStringLiteral("Sheet1"));
  ImportContext context;
  PrepareImportContext(context, kImportCompanies, BuildImportMap(kImportCompanies, sheet->ColumnNames()));
  ImportRunHooks hooks;
  QList<int> modes;
  hooks.progress = [&](int mode, int count) {
    modes << mode;
    if (mode == kProgressEnd) ++progressEnd;
    if (mode == kProgressStart) {
      EXPECT_EQ(count, 0);
    }
  };
  hooks.result = [](bool, int, const QString&) { ADD_FAILURE() << "no row to report"; };
  const ImportRunSummary summary = ImportSheetRows(context, *sheet, hooks);
  EXPECT_EQ(summary.imported, 0);
  EXPECT_EQ(modes, (QList<int>{kProgressStart, kProgressEnd}));
  EXPECT_TRUE(ImportLogLines().isEmpty());
}

}  // namespace
}  // namespace importtest
