// Income and expense bill rows of an import run: stored through the save
// engine one by one exactly as the bill window stores a new bill, with the
// cell rules (dates, operator, amount, refund flag, counterparty, invoice)
// and the failures a row reports.
#include "ImportFixture.h"
#include "bills/BillSaveRequest.h"
#include "records/AmountDigits.h"
#include "settings/SettingsValues.h"
#include "tools/BillRows.h"

namespace importtest {
namespace {

using namespace tools;

// The order here is the column order of every sheet built with Bill(), which places its cells by
// these captions.
const QStringList kIncomeHeader = {"单据编号", "开单日期", "开单人",       "收入金额", "记账日期",
                                   "收入类别", "收入账户", "经办人",       "摘要",     "往来单位",
                                   "业务部门", "业务项目", "关联发票单号", "备注",     "退款标志"};

// A row of kIncomeHeader from the cells given by caption.
QStringList Bill(const QMap<QString, QString>& cells) {
  // A caption missing from the map gives an empty cell. A key that is not in kIncomeHeader is
  // dropped silently, so a misspelt caption in a test shows up as an empty cell and not as an
  // error.
  QStringList row;
  for (const QString& caption : kIncomeHeader) row << cells.value(caption);
  return row;
}

// The columns in which an imported bill and a bill saved by the window must agree. The key and the
// bill code are left out because they differ between two bills. The digit columns come from
// AmountDigitColumns(), so the comparison follows that list when it changes.
QString SaleColumns() {
  return QStringLiteral(
             "billsource,billdate,op_name,billtype,useflag,company_name,companyid,actdate,jsfs_name,jszh_"
             "name,jbr_name,"
             "m_summary,m_remark,department_name,ywxm_name,invoicebillid,t_amt,cnamt,") +
         records::AmountDigitColumns().join(QLatin1Char(',')) + QStringLiteral(",billstate,printqty");
}

TEST_F(ImportTest, BillRowsAreStoredOneByOneAndAFailedSaveKeepsTheOthers) {
  // The trigger makes the database itself refuse the second bill. Its cells are all valid, so the
  // failure arises in the save and not in the checks of the row.
  Exec(
      {QStringLiteral("create trigger refuse before insert on ss_sale when new.m_summary='坏' "
                      "begin select raise(abort,'refused'); end")});
  const RunResult run = RunImport(
      kImportIncomeBills,
      {kIncomeHeader,
       Bill({{"收入金额", "#n:10"}, {"收入类别", "服务收入"}, {"收入账户", "现金"}, {"摘要", "一"}}),
       Bill({{"收入金额", "#n:20"}, {"收入类别", "服务收入"}, {"收入账户", "现金"}, {"摘要", "坏"}}),
       Bill({{"收入金额", "#n:30"}, {"收入类别", "服务收入"}, {"收入账户", "现金"}, {"摘要", "三"}})});
  // The message counts rows of the sheet while the code counts stored bills: row 3 gets number
  // 0002, because the failed row 2 used up none.
  EXPECT_EQ(run.imported, (QStringList{"导入成功！第(1)笔收入单！单据编号【SR-20240305-0001】",
                                       "导入成功！第(3)笔收入单！单据编号【SR-20240305-0002】"}));
  EXPECT_EQ(run.failed, QStringList{"导入失败！第(2)笔收入单！保存失败！"});
  // The import log holds the same lines the run reports as failed, and none for the stored bills.
  EXPECT_EQ(ImportLogLines(), run.failed);
  EXPECT_EQ(Rows(QStringLiteral("select billcode,m_summary,t_amt,billtype from ss_sale order by saleid")),
            (QStringList{"SR-20240305-0001,一,10,0", "SR-20240305-0002,三,30,0"}));
  // One log row for each of the two stored bills; the refused one leaves no trace here.
  EXPECT_EQ(Value(QStringLiteral("select count(*) from xt_log")), QStringLiteral("2"));
}

TEST_F(ImportTest, CellsThatAreNoAmountOrNoDateFailTheirRowAndStoreNothing) {
  // Rows 1 and 2 fail on the amount, the second for its thousands separator. Rows 3 and 4 fail on
  // the date, the fourth for month 13; they have no category or account either, so the date is
  // judged before those. Rows 5 and 6 show two accepted ways of writing a date.
  const RunResult run = RunImport(
      kImportIncomeBills,
      {kIncomeHeader, Bill({{"收入金额", "abc"}, {"往来单位", "新单位"}}), Bill({{"收入金额", "1,234.50"}}),
       Bill({{"收入金额", "5"}, {"开单日期", "abc"}}), Bill({{"收入金额", "5"}, {"记账日期", "2024-13-01"}}),
       Bill({{"收入金额", "5"}, {"开单日期", "2024/3/1"}, {"收入类别", "服务收入"}, {"收入账户", "现金"}}),
       Bill({{"收入金额", "6"},
             {"开单日期", "2024年3月2日"},
             {"收入类别", "服务收入"},
             {"收入账户", "现金"}})});
  EXPECT_EQ(run.failed,
            (QStringList{"导入失败！第(1)笔收入单！金额格式错误！", "导入失败！第(2)笔收入单！金额格式错误！",
                         "导入失败！第(3)笔收入单！" + tools::kDateFormatError,
                         "导入失败！第(4)笔收入单！" + tools::kDateFormatError}));
  EXPECT_EQ(run.imported.size(), 2);
  // An empty booking date is the bill date, as the bill window fills it.
  EXPECT_EQ(Rows(QStringLiteral("select billdate,actdate,t_amt from ss_sale order by saleid")),
            (QStringList{"2024-03-01,2024-03-01,5", "2024-03-02,2024-03-02,6"}));
  // Row 1 names a new counterparty, so a count of 0 shows that its bad amount stopped the row
  // before one was created.
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("0"));
}

// A counterparty look-up that cannot run is no "not found": the row fails
// with the reason, and no second counterparty of that name is created.
TEST_F(ImportTest, AFailedCounterpartyLookupFailsTheRowAndCreatesNoCounterparty) {
  // A view takes the place of the table. In SQLite abs() of the smallest 64-bit integer raises an
  // overflow error, so reading the name of the row '坏' fails while the query runs. The instead-of
  // trigger keeps inserts working, so a counterparty wrongly created after the failed look-up
  // would really be stored and counted.
  Exec({QStringLiteral("alter table aa_company rename to t_company"),
        QStringLiteral("insert into t_company(companyid,name,tablecode,useflag) values(40,'坏','K1',0)"),
        QStringLiteral(
            "create view aa_company as select companyid,tablecode,namecode,useflag,startdate,updatetime,"
            "updateop,companytypeid,remark,case when name='坏' then abs(-9223372036854775808) else name "
            "end as name from t_company"),
        QStringLiteral(
            "create trigger t_company_in instead of insert on aa_company begin insert into "
            "t_company(companyid,name,namecode,startdate,updatetime,updateop,tablecode) values(new.companyid,"
            "new.name,new.namecode,new.startdate,new.updatetime,new.updateop,new.tablecode); end")});
  const RunResult run = RunImport(
      kImportIncomeBills,
      {kIncomeHeader,
       Bill({{"收入金额", "5"}, {"往来单位", "北京公司"}, {"收入类别", "服务收入"}, {"收入账户", "现金"}}),
       Bill({{"收入金额", "6"}, {"收入类别", "服务收入"}, {"收入账户", "现金"}})});
  // Row 1 fails with the reason of the look-up. Row 2 names no counterparty and is stored, so the
  // failure stays with its own row and the run goes on.
  EXPECT_EQ(run.failed, QStringList{"导入失败！第(1)笔收入单！往来单位查询失败！"});
  EXPECT_EQ(run.imported, QStringList{"导入成功！第(2)笔收入单！单据编号【SR-20240305-0001】"});
  // Counted in the renamed table, where the trigger would have put a new counterparty: 1 is the
  // row inserted above, 2 would mean that one was created.
  EXPECT_EQ(Value(QStringLiteral("select count(*) from t_company")), QStringLiteral("1"));
  EXPECT_EQ(Rows(QStringLiteral("select t_amt from ss_sale")), QStringList{"6"});
}

// A cell too long for its field fails the row before anything is looked up
// or created for it.
TEST_F(ImportTest, ABillCellTooLongForItsFieldFailsTheRowBeforeAnyLookup) {
  // The summary has 256 characters, one more than the limit. Category and account are empty as
  // well, yet the length is what gets reported, so it is checked before them.
  const RunResult run =
      RunImport(kImportIncomeBills,
                {kIncomeHeader,
                 Bill({{"收入金额", "5"}, {"往来单位", "新单位"}, {"摘要", QString(256, QChar(u'摘'))}})});
  EXPECT_EQ(run.failed, QStringList{"导入失败！第(1)笔收入单！摘要过长，不能超过255个字符！"});
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("0"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_sale")), QStringLiteral("0"));
}

TEST_F(ImportTest, BillCellsFollowTheirRules) {
  // These rows are inserted past the key allocation, so xt_tablekey has to be raised by hand to
  // the highest keys used. The next bill then gets a key above 1 and the next counterparty gets
  // 22; without this the new keys could collide with the rows already there.
  Exec({QStringLiteral(
            "insert into aa_company(companyid,name,tablecode,useflag) values(21,'北京公司','DW0001',0)"),
        QStringLiteral("insert into ss_invoicebill(invoicebillid,billcode,billtype) values(5,'KP-1',0)"),
        QStringLiteral("insert into ss_sale(saleid,billcode) values(1,'SR-OLD')"),
        QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values('ss_sale',1)"),
        QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values('aa_company',21)")});
  settings::UpperCaseNames = true;
  const RunResult run = RunImport(kImportIncomeBills, {kIncomeHeader,
                                                       Bill({{"单据编号", "SR-A"},
                                                             {"收入金额", "#n:-50"},
                                                             {"退款标志", "是"},
                                                             {"往来单位", "北京公司"},
                                                             {"关联发票单号", "KP-1"},
                                                             {"开单日期", "#d:45352"},
                                                             {"经办人", " 李四 "},
                                                             {"摘要", "O'Brien's"},
                                                             {"收入类别", "服务收入"},
                                                             {"收入账户", "现金"}}),
                                                       Bill({{"单据编号", "SR-A"},
                                                             {"收入金额", "#n:-50"},
                                                             {"退款标志", "是"},
                                                             {"往来单位", "abc公司"},
                                                             {"关联发票单号", "KP-9"},
                                                             {"收入类别", "服务收入"},
                                                             {"收入账户", "现金"}}),
                                                       Bill({}),  // a row of empty cells is no bill
                                                       Bill({{"单据编号", "SR-OLD"},
                                                             {"收入金额", "  "},
                                                             {"退款标志", "Y"},
                                                             {"往来单位", "   "},
                                                             {"收入类别", "服务收入"},
                                                             {"收入账户", "现金"}})});
  // A bill code already in use is no failure. The second bill repeats SR-A from its own sheet and
  // the last one takes SR-OLD from the table; both are stored under generated codes, 0001 and
  // 0002.
  EXPECT_EQ(run.failed, QStringList());
  EXPECT_EQ(run.imported.size(), 3);
  EXPECT_EQ(run.summary.blankRows, 1);
  // The serial 45352 is read as 2024-03-01, and the blanks around the handler's name are cut off.
  // The unknown invoice KP-9 gives link 0 and does not refuse the bill. In the last row a blank
  // amount becomes 0, a blank counterparty gives companyid 0, and the refund flag "Y" is not taken
  // as set, unlike "是". The condition saleid>1 leaves out the bill inserted beforehand.
  EXPECT_EQ(
      Rows(QStringLiteral("select billcode,t_amt,useflag,companyid,invoicebillid,billdate,actdate,op_name,"
                          "jbr_name,m_summary from ss_sale where saleid>1 order by saleid")),
      (QStringList{"SR-A,-50,1,21,5,2024-03-01,2024-03-01,张三,李四,O'Brien's",
                   "SR-20240305-0001,-50,1,22,0,2024-03-05,2024-03-05,张三,张三,",
                   "SR-20240305-0002,0,0,0,0,2024-03-05,2024-03-05,张三,张三,"}));
  // The new counterparty is upper-cased; empty cells created none.
  EXPECT_EQ(Rows(QStringLiteral("select companyid,name,tablecode from aa_company order by companyid")),
            (QStringList{"21,北京公司,DW0001", "22,ABC公司,DW0002"}));
}

// The bill date, its operator and the booking date are written as the bill
// window writes them when the sheet gives none: today, the operator, the bill date.
TEST_F(ImportTest, UnmappedCaptionsTakeTheWindowsValuesAndExpenseRunsStoreExpenseBills) {
  // The last argument names the two captions this run treats as unmapped, and their cells are
  // empty too. An expense run differs from an income run in its captions, in the code prefix ZC
  // and in the stored billtype 1.
  const RunResult run = RunImport(
      kImportExpenseBills,
      {{"支出金额", "支出类别", "支出账户", "开单日期", "开单人"}, {"#n:12.5", "办公费", "银行", "", ""}},
      {"开单日期", "开单人"});
  EXPECT_EQ(run.imported, QStringList{"导入成功！第(1)笔支出单！单据编号【ZC-20240305-0001】"});
  EXPECT_EQ(Rows(QStringLiteral(
                "select billcode,billtype,t_amt,jsfs_name,jszh_name,billdate,op_name,actdate from ss_sale")),
            QStringList{"ZC-20240305-0001,1,12.5,办公费,银行,2024-03-05,张三,2024-03-05"});
  // The engine adds the category and the account it did not know.
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_chargetype where name='办公费'")),
            QStringLiteral("1"));
}

// The same bill imported and saved through the bill window's request gives
// the same row (apart from its key and code) and the same log row.
TEST_F(ImportTest, AnImportedBillEqualsTheBillTheWindowSaves) {
  // The apostrophes in the unit and in the summary make both ways of saving cope with a quote
  // inside their text.
  settings::AmountUnit = QStringLiteral("¥'");
  Exec({QStringLiteral(
            "insert into aa_company(companyid,name,tablecode,useflag) values(21,'北京公司','DW0001',0)"),
        QStringLiteral(
            "insert into ss_invoicebill(invoicebillid,billcode,billtype,t_amt) values(5,'KP-1',0,5000)")});
  const RunResult run = RunImport(kImportIncomeBills, {kIncomeHeader, Bill({{"单据编号", "SR-IMP"},
                                                                            {"开单日期", "2024-03-01"},
                                                                            {"开单人", "张三"},
                                                                            {"收入金额", "#n:1234567.89"},
                                                                            {"记账日期", "2024-03-02"},
                                                                            {"收入类别", "服务收入"},
                                                                            {"收入账户", "现金"},
                                                                            {"经办人", "李四"},
                                                                            {"摘要", "摘要'一"},
                                                                            {"往来单位", "北京公司"},
                                                                            {"业务部门", "财务部"},
                                                                            {"业务项目", "咨询"},
                                                                            {"关联发票单号", "KP-1"},
                                                                            {"备注", "备注"},
                                                                            {"退款标志", "否"}})});
  ASSERT_EQ(run.imported, QStringList{"导入成功！第(1)笔收入单！单据编号【SR-IMP】"});

  // The same bill as the window would hand it over, so each value must match a cell above. The
  // counterparty and the invoice are given here by their keys, 21 and 5, which the import has to
  // find from the name and the code.
  bills::BillSave save;
  save.saleType = 0;
  save.operatorName = QStringLiteral("张三");
  save.operatorId = 1;
  bills::BillInput& bill = save.bill;
  bill.billCode = QStringLiteral("SR-WIN");
  bill.billDate = QDate(2024, 3, 1);
  bill.actDate = QDate(2024, 3, 2);
  bill.amount = 1234567.89;
  bill.categoryName = QStringLiteral("服务收入");
  bill.accountName = QStringLiteral("现金");
  bill.handlerName = QStringLiteral("李四");
  bill.summary = QStringLiteral("摘要'一");
  bill.companyName = QStringLiteral("北京公司");
  bill.companyId = 21;
  bill.departmentName = QStringLiteral("财务部");
  bill.itemName = QStringLiteral("咨询");
  bill.invoiceId = 5;
  bill.remark = QStringLiteral("备注");
  // An empty reply means the bill was stored; a text would be the reason for a refusal.
  ASSERT_EQ(bills::SaveSaleBill(save).reply, QString());

  const QStringList rows =
      Rows(QStringLiteral("select ") + SaleColumns() + QStringLiteral(" from ss_sale order by billcode"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], rows[1]);
  // Two rows that are wrong in the same way would still be equal, so the capital text of
  // 1234567.89 is checked for itself.
  EXPECT_TRUE(rows[0].contains(QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分")))
      << rows[0].toStdString();
  EXPECT_EQ(Rows(QStringLiteral("select billcode from ss_sale order by saleid")),
            (QStringList{"SR-IMP", "SR-WIN"}));
  // The log text contains the bill code, so both codes are replaced by X before the two entries
  // are compared.
  const QStringList log =
      Rows(QStringLiteral("select op_name,replace(replace(opcontent,'SR-IMP','X'),'SR-WIN','X'),"
                          "logflag from xt_log order by logid"));
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0], log[1]);
  // Both bills count against the linked invoice.
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_sale where invoicebillid=5")), QStringLiteral("2"));
}

// A bill the bill window would refuse is refused on its row with the
// window's message, before a counterparty is created for it.
TEST_F(ImportTest, RowsTheBillWindowRefusesAreRefusedWithItsMessage) {
  settings::AllowNegativeAmount = false;
  // Each row names the same new counterparty, so the number of counterparties after the run tells
  // whether a refused row got as far as creating one.
  auto row = [](const QString& amount, const QString& refund, const QString& category, const QString& account,
                const QString& date) {
    return Bill({{"收入金额", amount},
                 {"退款标志", refund},
                 {"收入类别", category},
                 {"收入账户", account},
                 {"开单日期", date},
                 {"往来单位", "新单位"}});
  };
  const RunResult run = RunImport(
      kImportIncomeBills,
      {kIncomeHeader, row("-50", "", "服务收入", "现金", ""), row("0", "是", "服务收入", "现金", ""),
       row("5", "", "", "现金", ""), row("5", "", "服务收入", "", ""),
       row("5", "", "服务收入", "现金", "1700-01-01"), row("0", "", "服务收入", "现金", "")});
  // In row 2 the amount 0 is refused only because the refund flag is set; row 6 has the same
  // amount without the flag and is stored. Row 5 is dated 1700-01-01, before the first allowed
  // day.
  EXPECT_EQ(run.failed,
            (QStringList{"导入失败！第(1)笔收入单！收入金额不能为负数！",
                         "导入失败！第(2)笔收入单！勾选退款标志时，收入金额必须为负数！",
                         "导入失败！第(3)笔收入单！收入类别不能为空，请重新选择！",
                         "导入失败！第(4)笔收入单！收入账户不能为空，请重新选择！",
                         "导入失败！第(5)笔收入单！开单日期超出范围（1752-09-14至9999-12-31）！"}));
  EXPECT_EQ(run.imported, QStringList{"导入成功！第(6)笔收入单！单据编号【SR-20240305-0001】"});
  // The single counterparty belongs to row 6, the only row stored. That bill also has number 0001,
  // so the five refusals used up no number.
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("1"));

  // With negative amounts allowed the window takes -50, and so does the import.
  settings::AllowNegativeAmount = true;
  const RunResult allowed =
      RunImport(kImportIncomeBills, {kIncomeHeader, row("-50", "", "服务收入", "现金", "")});
  // The setting is global, so it goes back as soon as the run that needed it is over.
  settings::AllowNegativeAmount = false;
  // A new run counts its rows from 1 again, while the bill number continues at 0002.
  EXPECT_EQ(allowed.imported, QStringList{"导入成功！第(1)笔收入单！单据编号【SR-20240305-0002】"});
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_sale where t_amt=-50")), QStringLiteral("1"));
}

// Without a booking-date column the bill is booked on its bill date, as the
// bill window books it, and the stored rows are the same.
TEST_F(ImportTest, WithoutABookingDateColumnTheBillIsBookedOnItsBillDateAsTheWindowBooksIt) {
  // The sheet has no column for the booking date, the operator or the handler, so the import must
  // fill all three as the window does.
  const RunResult run =
      RunImport(kImportExpenseBills, {{"单据编号", "开单日期", "支出金额", "支出类别", "支出账户"},
                                      {"ZC-IMP", "2024-02-20", "#n:80", "办公费", "现金"}});
  ASSERT_EQ(run.imported, QStringList{"导入成功！第(1)笔支出单！单据编号【ZC-IMP】"});
  bills::BillSave save;
  save.saleType = 1;
  save.operatorName = QStringLiteral("张三");
  save.bill.billCode = QStringLiteral("ZC-WIN");
  save.bill.billDate = QDate(2024, 2, 20);
  // The window's side sets the booking date explicitly to the bill date; the import has to reach
  // the same value by itself.
  save.bill.actDate = save.bill.billDate;
  save.bill.amount = 80;
  save.bill.categoryName = QStringLiteral("办公费");
  save.bill.accountName = QStringLiteral("现金");
  save.bill.handlerName = QStringLiteral("张三");  // the window's handler: the operator
  ASSERT_EQ(bills::SaveSaleBill(save).reply, QString());
  const QStringList rows =
      Rows(QStringLiteral("select ") + SaleColumns() + QStringLiteral(" from ss_sale order by billcode"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], rows[1]);
  // A single distinct date covers both bills. It is the bill date and not the day of the run,
  // which the generated codes of the other tests show as 2024-03-05.
  EXPECT_EQ(Rows(QStringLiteral("select distinct actdate from ss_sale")), QStringList{"2024-02-20"});
}

TEST_F(ImportTest, AnXlsWorkbookImportsLikeAnXlsx) {
  const QString path = Path(QStringLiteral("bills.xls"));
  WriteXls(path,
           {kIncomeHeader, Bill({{"收入金额", "#n:88.8"},
                                 {"收入类别", "服务收入"},
                                 {"收入账户", "现金"},
                                 {"开单日期", "#d:45352"},
                                 {"往来单位", "上海公司"}})},
           QStringLiteral("收入"));
  // The sheet is selected before ColumnNames() is asked, because the import map is built from the
  // captions of the selected sheet.
  auto sheet = plat::sheet::SheetSource::Open(path);
  sheet->SelectSheet(QStringLiteral("收入"));
  const RunResult run =
      RunImportFrom(kImportIncomeBills, *sheet, BuildImportMap(kImportIncomeBills, sheet->ColumnNames()));
  EXPECT_EQ(run.imported, QStringList{"导入成功！第(1)笔收入单！单据编号【SR-20240305-0001】"});
  // The join gives a row only when the stored companyid meets an existing counterparty, so this
  // also proves that 上海公司 was created and linked to the bill.
  EXPECT_EQ(Rows(QStringLiteral("select s.t_amt,s.billdate,c.name from ss_sale s join aa_company c on "
                                "c.companyid=s.companyid")),
            QStringList{"88.8,2024-03-01,上海公司"});
}

}  // namespace
}  // namespace importtest
