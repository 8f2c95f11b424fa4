// A bill imported from a workbook is the bill the bill window saves when the
// operator types the same values: every column alike, the window's defaults
// for the cells left empty included. Bills an earlier import stored
// otherwise are mended once at the start's upgrade step.
#include <QSignalSpy>

#include "ImportFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "core/Globals.h"
#include "data/ImportedBillMend.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/PopupEdit.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "support/ProgramTest.h"

namespace importtest {
namespace {

using testsupport::ProgramSetup;

class TypedBillTest : public testsupport::ProgramTest {
 protected:
  TypedBillTest()
      : ProgramTest(ProgramSetup(QStringLiteral("typedbill"))
                        .WithGrid(ProgramSetup::Grid::Writable)
                        .RowsJoinedBy(QStringLiteral("|"), QStringLiteral("<null>"))) {}
  void SetUp() override {
    ProgramTest::SetUp();
    settings::AllowNegativeAmount = false;
    settings::AllowEditBillCode = true;
    settings::AllowEditBillDate = true;
    settings::InputCompanyName = false;
    settings::UpperCaseNames = false;
    core::CurrentDepartmentName = QStringLiteral("财务部");
    plat::db::MemTable work;
    settings::LoadDefaultBillValues(work);
    Exec(
        {"insert into aa_company(companyid,name,namecode,tablecode,useflag) "
         "values(1,'甲公司','JGS','C001',0)",
         "insert into aa_company(companyid,name,namecode,tablecode,useflag) "
         "values(2,'乙公司','YGS','C002',1)",
         "update xt_tablekey set maxkey=2 where tablename='aa_company'"});
  }
  void TearDown() override {
    core::CurrentDepartmentName = QString();
    settings::ResetDefaultBillValues();
    ProgramTest::TearDown();
  }

  // Saves an income bill through the bill window as the operator types it:
  // the amount, category, account, counterparty picked from the list and the
  // summary; everything else as the window proposes it.
  void TypeBill(double amount, int companyId, const QString& companyName, const QString& summary) {
    shell::NewBillType = 0;
    bills::TFrm_AA_ModalAdd1 window;
    bills::TFrm_SS_SaleInfo1* frame = window.BillFrame;
    QSignalSpy shown(frame, &bills::TFrm_SS_SaleInfo1::BillShown);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && window.ActiveWorkers() == 0; }));
    frame->Edit4->setText(QString::number(amount, 'f', 2));
    frame->Box_JSFS->SetText(QStringLiteral("销售收入"));
    frame->Box_JSZH->SetText(QStringLiteral("现金"));
    frame->Box_Company->SetText(companyName);
    frame->Box_Company->SetTag(companyId);
    frame->Edit3->setText(summary);
    QSignalSpy saved(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
    frame->BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return saved.count() > 0 && window.ActiveWorkers() == 0; }));
    ASSERT_EQ(saved.first().value(0).toString(), QString());
  }

  // Opens saved bill `saleId` in the edit window, clears its summary, business
  // item and department as the operator would, and saves it.
  void ClearTextsOfBill(int saleId) {
    bills::TFrm_AA_ModalEdit1 window;
    window.SaleId = saleId;
    window.SaleType = 0;
    bills::TFrm_SS_SaleInfo1* frame = nullptr;
    window.FormShow();
    frame = window.BillFrame;
    ASSERT_TRUE(WaitFor([&] { return window.ActiveWorkers() == 0 && !frame->Edit1->text().isEmpty(); }));
    window.show();
    frame->Edit3->clear();
    frame->Box_YWXM->SetText(QString());
    frame->Box_Department->SetText(QString());
    QSignalSpy saved(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
    frame->BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return saved.count() > 0 && window.ActiveWorkers() == 0; }));
    ASSERT_EQ(saved.first().value(0).toString(), QString());
  }

  // Imports `rows` (under the template's header) as income bills; the result lines.
  QStringList Import(const SheetRows& rows) {
    const QString path = m_app->FilePath(QStringLiteral("typed.xlsx"));
    WriteXlsx(path, rows);
    auto sheet = plat::sheet::SheetSource::Open(path);
    sheet->SelectSheet(QStringLiteral("Sheet1"));
    tools::ImportContext context;
    tools::PrepareImportContext(context, tools::kImportIncomeBills,
                                tools::BuildImportMap(tools::kImportIncomeBills, sheet->ColumnNames()));
    QStringList lines;
    tools::ImportRunHooks hooks;
    hooks.result = [&lines](bool failed, int n, const QString& reason) {
      lines << tools::ImportResultLine(tools::kImportIncomeBills, failed, n, reason);
    };
    tools::ImportSheetRows(context, *sheet, hooks);
    return lines;
  }

  // Every column of the bills but the key and the code, in key order.
  QStringList Bills() {
    QStringList columns;
    for (const QString& info : Rows(QStringLiteral("PRAGMA table_info(ss_sale)"))) {
      const QString column = info.section(QLatin1Char('|'), 1, 1);
      if (column != QStringLiteral("saleid") && column != QStringLiteral("billcode")) columns << column;
    }
    return Rows(QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                QStringLiteral(" from ss_sale order by saleid"));
  }
};

const QStringList kTemplateHeader = {"单据编号", "开单日期", "开单人",       "收入金额", "记账日期",
                                     "收入类别", "收入账户", "经办人",       "摘要",     "往来单位",
                                     "业务部门", "业务项目", "关联发票单号", "备注",     "退款标志"};

TEST_F(TypedBillTest, AnImportedBillHoldsEveryColumnTheWindowSaves) {
  TypeBill(1234.56, 1, QStringLiteral("甲公司"), QStringLiteral("货款"));
  TypeBill(20, 0, QString(), QString());
  ASSERT_EQ(
      Import({kTemplateHeader,
              {"", "", "", "#n:1234.56", "", "销售收入", "现金", "", "货款", "甲公司", "", "", "", "", ""},
              {"", "", "", "#n:20", "", "销售收入", "现金", "", "", "", "", "", "", "", ""}}),
      (QStringList{"导入成功！第(1)笔收入单！单据编号【SR-20240305-0003】",
                   "导入成功！第(2)笔收入单！单据编号【SR-20240305-0004】"}));
  const QStringList bills = Bills();
  ASSERT_EQ(bills.size(), 4);
  EXPECT_EQ(bills[2], bills[0]);
  EXPECT_EQ(bills[3], bills[1]);
  // What the comparison stands on: the name beside the key and the window's defaults.
  EXPECT_EQ(Rows("select company_name,companyid,ywxm_name,jbr_name,department_name,m_summary from ss_sale "
                 "where saleid in (1,3) order by saleid"),
            QStringList(2, "甲公司|1|日常业务|管理员|财务部|货款"));
  EXPECT_EQ(
      Rows(
          "select count(*) from ss_sale where m_remark is null and company_name is null and saleid in (2,4)"),
      QStringList{"2"});
}

TEST_F(TypedBillTest, ARowNamingAStoppedCounterpartyIsRefusedWithTheWindowsText) {
  EXPECT_EQ(Import({kTemplateHeader,
                    {"", "", "", "#n:5", "", "销售收入", "现金", "", "", "乙公司", "", "", "", "", ""},
                    {"", "", "", "#n:6", "", "销售收入", "现金", "", "", "丙公司", "", "", "", "", ""}}),
            (QStringList{"导入失败！第(1)笔收入单！往来单位【乙公司】已停用，请选择其他往来单位，"
                         "或在往来单位资料中取消其停用标志后再保存！",
                         "导入成功！第(2)笔收入单！单据编号【SR-20240305-0001】"}));
  // No second 乙公司; a name the book does not hold still makes a counterparty.
  EXPECT_EQ(Rows("select name,useflag from aa_company order by companyid"),
            (QStringList{"甲公司|0", "乙公司|1", "丙公司|0"}));
  EXPECT_EQ(Rows("select t_amt,company_name,companyid from ss_sale"), QStringList{"6|丙公司|3"});
}

// Bills as the import stored them before, beside typed ones: the bills that
// carry the mark only that import left (a counterparty's key without its
// name) are mended once, and only those; one imported without a counterparty
// cannot be told from a typed bill and is left as it is.
TEST_F(TypedBillTest, BillsImportedEarlierAreMendedOnceAtTheUpgradeStep) {
  Exec(
      {"insert into aa_staff(staffid,tablecode,name,namecode,department_name,useflag,jbr_flag) "
       "values(2,'YG002','张三','ZS','销售部',0,0)",
       // imported: the key without its name, '' for the empty cells
       "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,companyid,jsfs_name,jszh_name,"
       "jbr_name,m_summary,m_remark,department_name,ywxm_name,t_amt) values(1,0,'SR-1','2024-03-01',"
       "'2024-03-01','张三',1,'销售收入','现金','张三','','','','',10)",
       // imported without a counterparty, item and handler left unmapped
       "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,companyid,jsfs_name,jszh_name,"
       "m_summary,t_amt) values(2,0,'SR-2','2024-03-01','2024-03-01','管理员',0,'销售收入','现金','',20)",
       // typed: left alone, its empty item and department too
       "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,company_name,companyid,"
       "jsfs_name,jszh_name,jbr_name,t_amt) values(3,0,'SR-3','2024-03-01','2024-03-01','张三','甲公司',1,"
       "'销售收入','现金','李四',30)"});
  EXPECT_EQ(data::MendImportedBills(), 1);
  EXPECT_EQ(
      Rows("select saleid,company_name,ywxm_name,jbr_name,department_name,m_summary,m_remark "
           "from ss_sale order by saleid"),
      (QStringList{"1|甲公司|日常业务|张三|销售部|<null>|<null>", "2|<null>|<null>|<null>|<null>||<null>",
                   "3|甲公司|<null>|李四|<null>|<null>|<null>"}));
  bool logged = false;
  for (const QString& entry : LogEntries())
    logged = logged || (entry.contains("ImportedBillMend_10001") && entry.contains("1张单据"));
  EXPECT_TRUE(logged);

  // Once: a bill stored with the marks afterwards (an edit that cleared a
  // field) is no imported bill, and the second start finds the file marked.
  Exec({"update ss_sale set m_summary='' where saleid=3"});
  EXPECT_EQ(data::MendImportedBills(), 0);
  EXPECT_EQ(Rows("select m_summary from ss_sale where saleid=3"), QStringList{""});
}

// Typed bills whose texts the operator cleared in the edit window: the edit
// stores the cleared texts as the new bill's save does (nothing), and the
// mend of imported bills leaves them as they are, also with the '' an
// earlier edit stored, with or without a counterparty.
TEST_F(TypedBillTest, TypedBillsEditedWithTextsClearedAreLeftByTheMend) {
  core::CurrentDepartmentName = QStringLiteral("财务部");
  TypeBill(10, 1, QStringLiteral("甲公司"), QStringLiteral("货款"));
  TypeBill(20, 0, QString(), QStringLiteral("房租"));
  const QStringList ids = Rows("select saleid from ss_sale order by saleid");
  ASSERT_EQ(ids.size(), 2);
  for (const QString& id : ids) ClearTextsOfBill(id.toInt());
  EXPECT_EQ(
      Rows("select company_name,ywxm_name,department_name,m_summary,jbr_name from ss_sale order by saleid"),
      (QStringList{"甲公司|<null>|<null>|<null>|管理员", "<null>|<null>|<null>|<null>|管理员"}));
  // One of them as an earlier version's edit left it.
  Exec(
      {"update ss_sale set m_summary='',ywxm_name='',department_name='',m_remark='' where saleid=" + ids[1]});
  const QStringList typed = Bills();
  EXPECT_EQ(data::MendImportedBills(), 0);
  EXPECT_EQ(Bills(), typed);
}

}  // namespace
}  // namespace importtest
