// The rows of a bill workbook the book may hold already: bills without code
// matched on type, date, amount, counterparty, category and account; codes
// the book holds or an earlier row carries, letter case aside.
#include "ImportFixture.h"
#include "platform/ui/ScriptedPrompts.h"
#include "records/BillMatches.h"
#include "tools/ImportHeldCodes.h"
#include "tools/ImportRepeats.h"

namespace importtest {
namespace {

using namespace tools;

struct MatchCase {
  const char* what;
  records::BillMatchKey key;
  bool held;
};

TEST_F(ImportTest, ABillMatchesOnlyANormalBillAlikeInEveryComparedColumn) {
  Exec({QStringLiteral("insert into aa_company(companyid,name,tablecode,useflag) values(5,'乙公司','C5',0)"),
        QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,company_name,companyid,jsfs_name,"
                       "jszh_name) values(1,0,'2024-03-01',12.34,'Acme',0,'Fee','现金')"),
        // stored by an earlier import: the counterparty by its key only
        QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,companyid,jsfs_name,jszh_name) "
                       "values(2,1,'2024-03-02',8,5,'办公费','银行')"),
        QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,jsfs_name,jszh_name,billstate) "
                       "values(3,0,'2024-03-03',9,'Fee','现金',2)"),
        QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,jsfs_name,jszh_name) "
                       "values(4,0,'2024-03-04',7,'Fee','现金')"),
        // a key the book holds no counterparty for; a counterparty renamed since
        QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,company_name,companyid,jsfs_name,"
                       "jszh_name) values(5,0,'2024-03-05',5,'Gone',77,'Fee','现金'),"
                       "(6,0,'2024-03-06',6,'乙旧名',5,'Fee','现金')")});
  const QDate day1(2024, 3, 1);
  const std::vector<MatchCase> cases = {
      {"alike", {0, day1, 12.34, "Acme", "Fee", "现金"}, true},
      {"names in other letter case", {0, day1, 12.34, "ACME", "FEE", "现金"}, true},
      {"the amount to the cent", {0, day1, 12.3400001, "Acme", "Fee", "现金"}, true},
      {"another cent", {0, day1, 12.35, "Acme", "Fee", "现金"}, false},
      {"another day", {0, day1.addDays(1), 12.34, "Acme", "Fee", "现金"}, false},
      {"the other type", {1, day1, 12.34, "Acme", "Fee", "现金"}, false},
      {"another counterparty", {0, day1, 12.34, "Acme2", "Fee", "现金"}, false},
      {"no counterparty", {0, day1, 12.34, "", "Fee", "现金"}, false},
      {"another category", {0, day1, 12.34, "Acme", "Fee2", "现金"}, false},
      {"another account", {0, day1, 12.34, "Acme", "Fee", "银行"}, false},
      {"a counterparty stored by its key", {1, QDate(2024, 3, 2), 8, "乙公司", "办公费", "银行"}, true},
      {"a voided bill", {0, QDate(2024, 3, 3), 9, "", "Fee", "现金"}, false},
      {"no counterparty on both", {0, QDate(2024, 3, 4), 7, "", "Fee", "现金"}, true},
      {"a counterparty named, none stored", {0, QDate(2024, 3, 4), 7, "Acme", "Fee", "现金"}, false},
      {"a key of no counterparty: the stored name", {0, QDate(2024, 3, 5), 5, "gone", "Fee", "现金"}, true},
      {"a renamed counterparty: not its old name", {0, QDate(2024, 3, 6), 6, "乙旧名", "Fee", "现金"}, false},
      {"a renamed counterparty: its name now", {0, QDate(2024, 3, 6), 6, "乙公司", "Fee", "现金"}, true},
  };
  std::vector<records::BillMatchKey> keys;
  for (const MatchCase& c : cases) keys.push_back(c.key);
  const std::optional<std::vector<bool>> held = records::BillsHeldByBook(keys);
  ASSERT_TRUE(held.has_value());
  ASSERT_EQ(held->size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ((*held)[i], cases[i].held) << cases[i].what;
}

// Past a few thousand bills alike but for the counterparty, the counterparties
// are read in one pass: the same answers, whether the bill has a key, none or
// one the book holds no counterparty for, over several days and bill keys far
// apart.
TEST_F(ImportTest, ManyBillsAlikeButForTheCounterpartyAreMatchedAsFewAre) {
  Exec(
      {QStringLiteral("insert into aa_company(companyid,name,tablecode,useflag) values(5,'乙公司','C5',0)"),
       QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,company_name,companyid,jsfs_name,"
                      "jszh_name) with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
                      "select i,0,'2024-03-0' || (1 + i % 5),i,case when i%2=0 then 'Acme' end,"
                      "case when i%4=0 then 0 when i%4=2 then 77 else 5 end,'Fee','现金' from n"),
       // a bill key far from the others
       QStringLiteral("insert into ss_sale(saleid,billtype,billdate,t_amt,companyid,jsfs_name,jszh_name) "
                      "values(1099511627776,0,'2024-03-01',3001,5,'Fee','现金')")});
  std::vector<records::BillMatchKey> keys;
  for (int i = 1; i <= 3000; ++i) {
    // Every third key names the other counterparty.
    const bool other = i % 3 == 0;
    const QString name = (i % 2 == 0) != other ? QStringLiteral("acme") : QStringLiteral("乙公司");
    keys.push_back(
        {0, QDate(2024, 3, 1 + i % 5), double(i), name, QStringLiteral("fee"), QStringLiteral("现金")});
  }
  keys.push_back(
      {0, QDate(2024, 3, 1), 3001, QStringLiteral("乙公司"), QStringLiteral("fee"), QStringLiteral("现金")});
  const std::optional<std::vector<bool>> held = records::BillsHeldByBook(keys);
  ASSERT_TRUE(held.has_value());
  for (int i = 1; i <= 3000; ++i) ASSERT_EQ((*held)[size_t(i - 1)], i % 3 != 0) << i;
  EXPECT_TRUE(held->back()) << "the bill far from the others";
}

// A workbook without codes imported a second time: every row is found, the
// ones the sheet repeats too; left out, they are counted and listed as such.
TEST_F(ImportTest, AWorkbookWithoutCodesImportedTwiceIsFoundRowByRow) {
  const SheetRows sheet = {{"开单日期", "收入金额", "收入类别", "收入账户", "往来单位"},
                           {"2024-03-01", "#n:10", "服务收入", "现金", "甲公司"},
                           {"2024-03-01", "#n:10", "服务收入", "现金", "甲公司"},
                           {"2024-03-02", "#n:20.5", "服务收入", "现金", ""}};
  ASSERT_EQ(RunImport(kImportIncomeBills, sheet).imported.size(), 3);

  const QString path = Path(QStringLiteral("again.xlsx"));
  WriteXlsx(path, {sheet[0], sheet[1], sheet[2], sheet[3], {"2024-03-02", "#n:21", "服务收入", "现金", ""}});
  auto source = plat::sheet::SheetSource::Open(path);
  source->SelectSheet(QStringLiteral("Sheet1"));
  const ImportMap map = BuildImportMap(kImportIncomeBills, source->ColumnNames());
  ImportContext context;
  PrepareImportContext(context, kImportIncomeBills, map);
  const RepeatedBillRows found = FindRepeatedBillRows(context, *source, {});
  EXPECT_EQ(found.heldCodeRows, 0);
  EXPECT_EQ(found.sameBillRows, 3);
  EXPECT_FALSE(found.reasons.contains(3)) << "21 is no amount the book holds";

  // 否: only the new row is stored.
  context.leftOutRows = found.reasons;
  QStringList leftOut;
  ImportRunHooks hooks;
  hooks.leftOut = [&](int n, const QString& reason) {
    leftOut << ImportLeftOutLine(kImportIncomeBills, n, reason);
  };
  const ImportRunSummary summary = ImportSheetRows(context, *source, hooks);
  EXPECT_EQ(summary.imported, 1);
  EXPECT_EQ(summary.leftOut, 3);
  EXPECT_EQ(leftOut.value(0), QStringLiteral("未导入！第(1)笔收入单！") + SameBillSkippedText());
  EXPECT_EQ(ImportSummaryText(kImportIncomeBills, summary),
            QStringLiteral("导入完成：成功1条，失败0条，可能已导入过的单据未导入3条，跳过空行0行！"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_sale")), QStringLiteral("4"));
}

// The book holds SR-X1. A code is held whatever its letter case, every row
// carrying a held code counts, and so does every row after the first that
// repeats a code the book does not hold (the save would renew it).
TEST_F(ImportTest, HeldCodesAreFoundLetterCaseAsideAndCountedByRow) {
  Exec({QStringLiteral("insert into ss_sale(saleid,billcode,billtype) values(1,'SR-X1',0)")});
  const QString path = Path(QStringLiteral("codes.xlsx"));
  WriteXlsx(path, {{"单据编号", "收入金额", "收入类别", "收入账户"},
                   {"sr-x1", "#n:1", "服务收入", "现金"},
                   {"SR-X1", "#n:2", "服务收入", "现金"},
                   {"N-1", "#n:3", "服务收入", "现金"},
                   {"n-1", "#n:4", "服务收入", "现金"},
                   {"N-2", "#n:5", "服务收入", "现金"}});
  auto source = plat::sheet::SheetSource::Open(path);
  source->SelectSheet(QStringLiteral("Sheet1"));
  ImportContext context;
  PrepareImportContext(context, kImportIncomeBills,
                       BuildImportMap(kImportIncomeBills, source->ColumnNames()));
  const QHash<int, QString> rows = HeldCodeRows(context, *source, {}).value();
  EXPECT_EQ(CountHeldCodeRows(context, *source, {}), 3);
  EXPECT_EQ(rows.value(0), HeldCodeSkippedText(QStringLiteral("sr-x1")));
  EXPECT_EQ(rows.value(1), HeldCodeSkippedText(QStringLiteral("SR-X1")));
  EXPECT_FALSE(rows.contains(2)) << "the first N-1 is stored under its code";
  EXPECT_EQ(rows.value(3), RepeatedCodeSkippedText(QStringLiteral("n-1")));
  EXPECT_FALSE(rows.contains(4));
  EXPECT_TRUE(RepeatedRowsQuestion(kImportIncomeBills, 3, 0)
                  .startsWith(QStringLiteral("工作表中有3笔收入单的单据编号")));
}

// 停止 pressed while the book is searched, at any point of the search: the
// search ends with nothing found, and the choice asks nothing and leaves no
// row out, so the caller imports nothing.
TEST_F(ImportTest, ASearchStoppedPartWayAsksNothingAndLeavesNothingToImport) {
  Exec(
      {QStringLiteral("insert into ss_sale(saleid,billcode,billtype,billdate,t_amt,jsfs_name,jszh_name) "
                      "with recursive n(i) as (select 1 union all select i+1 from n where i<900) "
                      "select i,'C-' || i,0,'2024-03-0' || (1 + i % 3),i,'服务收入','现金' from n")});
  SheetRows coded = {{"单据编号", "开单日期", "收入金额", "收入类别", "收入账户"}};
  SheetRows codeless = {{"开单日期", "收入金额", "收入类别", "收入账户"}};
  for (int i = 1; i <= 900; ++i) {
    const QString day = QStringLiteral("2024-03-0%1").arg(1 + i % 3);
    const QString amount = QStringLiteral("#n:%1").arg(i);
    coded << QStringList{QStringLiteral("C-%1").arg(i), day, amount, "服务收入", "现金"};
    codeless << QStringList{day, amount, "服务收入", "现金"};
  }
  SheetRows longSheet = {codeless[0]};
  for (int i = 0; i < 5000; ++i) longSheet << codeless[1 + i % 900];
  struct StopCase {
    const char* where;
    const SheetRows* rows;
    int stopFromQuestion;  // the stop hook says yes from this question on
  };
  const std::vector<StopCase> cases = {
      {"between the batches of held codes", &coded, 2},
      {"between the days of the book's bills", &codeless, 2},
      {"among the rows of the sheet", &longSheet, 1},
  };
  plat::ui::ScriptedPrompts::Scope prompts;
  prompts->OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.where);
    const QString path = Path(QStringLiteral("stopped.xlsx"));
    WriteXlsx(path, *c.rows);
    auto source = plat::sheet::SheetSource::Open(path);
    source->SelectSheet(QStringLiteral("Sheet1"));
    ImportContext context;
    PrepareImportContext(context, kImportIncomeBills,
                         BuildImportMap(kImportIncomeBills, source->ColumnNames()));
    ASSERT_EQ(FindRepeatedBillRows(context, *source, {}).reasons.size(), c.rows->size() - 1)
        << "unstopped, every row is held";

    int questions = 0;
    const std::function<bool()> stop = [&] { return ++questions >= c.stopFromQuestion; };
    const RepeatedBillRows found = FindRepeatedBillRows(context, *source, stop);
    EXPECT_TRUE(found.stopped);
    EXPECT_TRUE(found.reasons.isEmpty());
    EXPECT_EQ(found.heldCodeRows + found.sameBillRows, 0);

    questions = 0;
    context.leftOutRows.insert(0, QStringLiteral("from an earlier run"));
    EXPECT_EQ(ChooseForRepeatedRows(context, *source, stop), RepeatedRowsChoice::Stopped);
    EXPECT_TRUE(context.leftOutRows.isEmpty());
  }
  EXPECT_TRUE(prompts->Log().isEmpty()) << "no question was asked";
}

}  // namespace
}  // namespace importtest
