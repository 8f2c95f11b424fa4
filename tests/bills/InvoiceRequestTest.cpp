// The invoice dialog's checks and request, and the invoice query's search
// conditions: pure text building, checked column by column.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "BillFixture.h"
#include "bills/InvoiceSaveRequest.h"
#include "bills/InvoiceSearch.h"
#include "bills/InvoiceValidation.h"

namespace billtest {
namespace {

// The valid invoice the cases start from. The two dates differ, so a mix-up of billdate and
// actdate would show. The optional texts are left empty and the stored values unset, as for an
// invoice not yet saved.
bills::InvoiceInput Invoice() {
  bills::InvoiceInput invoice;
  invoice.billDate = QDate(2024, 3, 5);
  invoice.actDate = QDate(2024, 3, 1);
  invoice.billCode = "KP-001";
  invoice.companyName = "甲公司";
  invoice.companyId = 1;
  invoice.categoryName = "增值税专用发票";
  invoice.amount = 100;
  return invoice;
}

// The invoice as it would have been loaded from the row it was saved as.
bills::InvoiceInput Loaded(const bills::InvoiceInput& invoice) {
  bills::InvoiceInput loaded = invoice;
  // The stored dates are kept as text in the form the save writes. Text that differs, even only by
  // a time of day, makes the date count as changed.
  loaded.storedBillDate = invoice.billDate.toString("yyyy-MM-dd");
  loaded.storedActDate = invoice.actDate.toString("yyyy-MM-dd");
  loaded.storedCompanyName = invoice.companyName;
  return loaded;
}

// One column per digit of the amount, from the lowest up. For 250.00, f1, j1 and y1 hold 0, s1
// holds 5 and b1 holds 2.
const char* const kDigitColumns = "f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1";

TEST(InvoiceRequestTest, ANewInvoiceSendsItsColumnsInOrderWithTheRuleOfItsKind) {
  struct Case {
    int kind;
    int rule;
  };
  // The kind picks the number sent as m_billid: 6 for issued invoices, 7 for received ones.
  for (const Case& c : {Case{0, 6}, Case{1, 7}}) {
    SCOPED_TRACE(c.kind);
    bills::InvoiceSave save;
    save.kind = c.kind;
    save.invoice = Invoice();
    save.operatorName = "管理员";
    const QJsonObject request = bills::BuildInvoiceRequest(save);
    EXPECT_EQ(request["m_tbname"].toString(), "ss_invoicebill");
    EXPECT_EQ(request["m_pkname"].toString(), "invoicebillid");
    EXPECT_EQ(request["updateflag"].toString(), "1");
    EXPECT_EQ(request["billflag"].toString(), "1");
    EXPECT_EQ(request["m_billid"].toInt(), c.rule);
    EXPECT_EQ(request["m_billcodde"].toString(), "KP-001");
    EXPECT_EQ(request["picfilecnt"].toString(), "0");
    EXPECT_EQ(
        request["m_fldname"].toString(),
        QString("billsource,billdate,op_name,billtype,company_name,companyid,actdate,fplb_name,t_amt,wj_amt,"
                "cnamt,") +
            kDigitColumns);
    // Splitting at commas works only because no value of this invoice contains one.
    const QStringList values = request["m_content"].toString().split(',');
    // 11 leading values and 14 digit columns make 25. An ASSERT, because the checks below index
    // into the list.
    ASSERT_EQ(values.size(), 25);
    // A new invoice is wholly unsettled, so t_amt and wj_amt both carry 100. Numbers go unquoted,
    // while texts and dates are quoted.
    EXPECT_EQ(values.mid(0, 11),
              (QStringList{"0", "'2024-03-05'", "'管理员'", QString::number(c.kind), "'甲公司'", "1",
                           "'2024-03-01'", "'增值税专用发票'", "100", "100", "'壹佰元整'"}));
    // The digits start at index 11 with f1, so 13 is y1 and 15 is b1. An amount of 100 puts its 1
    // in b1 and a 0 in y1.
    EXPECT_EQ(values[13], "'0'") << "元";
    EXPECT_EQ(values[15], "'1'") << "佰";
  }
}

TEST(InvoiceRequestTest, OptionalTextsAreSentWhenFilledAndQuotesAreDoubled) {
  bills::InvoiceInput invoice = Invoice();
  invoice.companyId = 0;  // a typed name without a pick
  invoice.number = "No.1'2";
  invoice.handlerName = "张三";
  invoice.remark = "'); drop table ss_sale;--";
  invoice.departmentName = "财务部";
  const bills::InsertLists lists = bills::InvoiceInsertLists(invoice, 0, "O'Neil");
  // Filled optional columns go between fplb_name and t_amt. The previous test shows the same list
  // without them, so fields and values must skip an empty text together to stay aligned.
  EXPECT_TRUE(
      lists.fields.startsWith("billsource,billdate,op_name,billtype,company_name,companyid,actdate,fplb_name,"
                              "fplb_no,jbr_name,m_remark,"
                              "department_name,t_amt,wj_amt,cnamt,f1"));
  EXPECT_TRUE(lists.values.contains("'O''Neil'"));
  // Without a pick the id is still sent, as 0, next to the typed name.
  EXPECT_TRUE(lists.values.contains(",'甲公司',0,"));
  // The remark itself begins with a quote. Doubled and placed after the opening quote, it gives
  // three quotes in a row.
  EXPECT_TRUE(lists.values.contains("'No.1''2','张三','''); drop table ss_sale;--','财务部'"));
}

TEST(InvoiceRequestTest, AnEditSendsOnlyWhatDiffersFromTheLoadedRow) {
  const bills::InvoiceInput base = Invoice();
  struct Case {
    const char* name;
    // A case may alter either side: the invoice on screen, or the row it was loaded from when the
    // stored data is what differs.
    std::function<void(bills::InvoiceInput& now, bills::InvoiceInput& loaded)> change;
    QString set;
  };
  // The first five digit columns for 250.00, lowest digit first.
  const QString digits250 = "f1='0',j1='0',y1='0',s1='5',b1='2'";
  const std::vector<Case> cases = {
      {"nothing", [](auto&, auto&) {}, ""},
      {"remark", [](auto& now, auto&) { now.remark = "it's"; }, "m_remark='it''s'"},
      {"remark cleared: stored as nothing, as a new invoice's save leaves it",
       [](auto& now, auto& loaded) {
         // Clearing a text must still send the column, otherwise the old remark would stay in the
         // row.
         loaded.remark = "old";
         now.remark.clear();
       },
       "m_remark=null"},
      {"amount typed again in another form", [](auto& now, auto&) { now.amount = 100.00; }, ""},
      {"stored date with a time", [](auto&, auto& loaded) { loaded.storedBillDate = "2024-03-05 09:30:00"; },
       "billdate='2024-03-05'"},
      {"counterparty renamed since", [](auto&, auto& loaded) { loaded.storedCompanyName = "甲"; },
       "company_name='甲公司'"},
      {"another counterparty picked",
       [](auto& now, auto&) {
         // Both name and id differ, so both are sent. In the case before, only the name differed
         // and the id was left out.
         now.companyName = "乙公司";
         now.companyId = 2;
       },
       "company_name='乙公司',companyid=2"},
      {"invoice date and number",
       [](auto& now, auto&) {
         // The number is handled as text, so 0001 keeps its leading zeros.
         now.actDate = QDate(2024, 2, 29);
         now.number = "0001";
       },
       "actdate='2024-02-29',fplb_no='0001'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies for each case, so one case's change cannot leak into the next.
    bills::InvoiceInput now = base;
    bills::InvoiceInput loaded = Loaded(base);
    c.change(now, loaded);
    EXPECT_EQ(bills::InvoiceSetList(now, loaded), c.set);
  }
  // A changed amount rewrites the unsettled amount, the capital text and every digit column.
  bills::InvoiceInput now = base;
  now.amount = 250;
  const QString set = bills::InvoiceSetList(now, Loaded(base));
  EXPECT_TRUE(set.startsWith("wj_amt=250,t_amt=250,cnamt='贰佰伍拾元整'," + digits250)) << set.toStdString();
  // wj_amt, t_amt and cnamt with the 14 digit columns make 17 assignments. The digits the new
  // amount does not use are written too, or digits of a longer old amount would remain.
  EXPECT_EQ(set.count('='), 17);
  EXPECT_FALSE(set.endsWith(','));

  bills::InvoiceSave edit;
  edit.editMode = 1;
  edit.invoiceId = 7;
  edit.invoice = base;
  edit.loaded = Loaded(base);
  // An edit that changes nothing builds an empty request, by which a caller can tell that there is
  // nothing to send.
  EXPECT_TRUE(bills::BuildInvoiceRequest(edit).isEmpty());
  edit.invoice.remark = "x";
  const QJsonObject request = bills::BuildInvoiceRequest(edit);
  // updateflag is 2 for an edit and 1 for a new invoice; an edit names its row through m_pkid.
  EXPECT_EQ(request["updateflag"].toString(), "2");
  EXPECT_EQ(request["m_pkid"].toInt(), 7);
  EXPECT_EQ(request["m_content"].toString(), "m_remark='x'");
  EXPECT_EQ(request["picfilecnt"].toString(), "0");
}

TEST(InvoiceRequestTest, StagedFilesThatHaveGoneAreCountedButNotSent) {
  QTemporaryDir dir;
  // Creates a one-byte file in the temporary folder and returns its path, so that the attachment
  // exists on disk when the request is built.
  auto file = [&](const QString& name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    return dir.filePath(name);
  };
  bills::InvoiceSave save;
  save.invoice = Invoice();
  save.attachments = {{"a.png", file("a.png"), true},
                      {"b.png", dir.filePath("gone.png"), true},
                      {"c'1.txt", file("c'1.txt")}};
  save.attachments[2].filePath = dir.filePath("c'1.txt");
  const QJsonObject request = bills::BuildInvoiceRequest(save);
  // All three staged files are counted, although b.png does not exist. The count is a JSON number
  // here, since toInt would give 0 for a string, whereas without attachments it is the string "0".
  EXPECT_EQ(request["picfilecnt"].toInt(), 3);
  EXPECT_EQ(request["picfiledata0"].toArray()[3].toString(), "a.png");
  // The files that are sent are numbered without a gap: c'1.txt was staged third but takes
  // picfiledata1, as b.png is skipped.
  const QJsonArray third = request["picfiledata1"].toArray();
  EXPECT_EQ(third[3].toString(), "c'1.txt");
  EXPECT_EQ(third[6].toString(), dir.filePath("c'1.txt"));
  // The name is quoted for SQL only inside this text. The plain name at index 3 and the path at
  // index 6 keep their single quote.
  EXPECT_TRUE(third[5].toString().contains("'c''1.txt'"));
  EXPECT_TRUE(third[5].toString().split(',')[2] == "2") << "owned by an invoice";
  EXPECT_FALSE(request.contains("picfiledata2"));
}

TEST(InvoiceValidationTest, RightsAndChecksInTheirOrder) {
  struct Right {
    int editMode;
    int kind;
    const char* code;
    const char* advice;
  };
  // The right depends on both the edit mode and the kind, so all four pairs are checked, each with
  // the advice text that names its window and operation.
  for (const Right& r :
       {Right{0, 0, "0102703", "开票登记中添加【新增】"}, Right{1, 0, "0102704", "开票登记中添加【修改】"},
        Right{0, 1, "0102903", "收票登记中添加【新增】"}, Right{1, 1, "0102904", "收票登记中添加【修改】"}}) {
    EXPECT_EQ(bills::InvoiceSaveRightCode(r.editMode, r.kind), r.code);
    EXPECT_EQ(bills::InvoiceSaveRefusalText(r.editMode, r.kind),
              QString("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") +
                  r.advice + "权限！");
  }
  struct Case {
    const char* company;
    double amount;
    bool allowNegative;
    const char* category;
    const char* message;
  };
  // The checks run in the order counterparty, amount, category, and the first failure is the one
  // told: the first row fails all three and reports the counterparty. Zero is not negative, and a
  // single space counts as filled in.
  const Case cases[] = {
      {"", -5, false, "", "往来单位不能为空，请重新选择！"},
      {"甲公司", -5, false, "", "发票金额不能为负数！"},
      {"甲公司", -5, true, "普票", ""},
      {"甲公司", 0, false, "", "发票类别不能为空，请重新选择！"},
      {"甲公司", 0, false, " ", ""},
      {" ", 12.5, false, "普票", ""},
  };
  for (const Case& c : cases) {
    bills::InvoiceCheck check;
    check.companyText = c.company;
    check.amount = c.amount;
    check.allowNegative = c.allowNegative;
    check.categoryText = c.category;
    // The captions are passed with their colon, as on a form, and the messages carry the name
    // without it.
    check.companyCaption = "往来单位：";
    check.amountCaption = "发票金额：";
    check.categoryCaption = "发票类别：";
    EXPECT_EQ(bills::ValidateInvoiceBill(check), c.message) << c.company << c.amount << c.category;
  }
}

TEST(InvoiceSearchTest, EachItemSearchesItsColumns) {
  const QStringList& items = bills::InvoiceSearchItems();
  // Fourteen items give the indexes 0 to 13, and the cases below use them as they stand. Inserting
  // an item would shift every search after it.
  ASSERT_EQ(items.size(), 14);
  EXPECT_EQ(items[bills::kInvoiceSearchShowAll], "显示全部");
  struct Case {
    int item;
    const char* typed;
    const char* condition;
  };
  // Item 0 joins its eight comparisons with or inside brackets, so the condition holds together
  // when combined with others by and. Items that take no text give 1=1, which lets every row
  // through. Typed quotes are doubled, while a leading space and a typed % go into the pattern
  // unchanged.
  const Case cases[] = {
      {0, "12",
       " (a.billcode like '%12%' or a.billdate like '%12%' or a.actdate like '%12%' or b.name like '%12%' or "
       "b.namecode like '%12%' or a.fplb_name like '%12%' or a.fplb_no like '%12%' or a.m_remark like "
       "'%12%')"},
      {1, "KP", " a.billcode like '%KP%'"},
      {2, "2024-05", " a.billdate like '%2024-05%'"},
      {4, "2024-05", " a.actdate like '%2024-05%'"},
      {5, "专用", " a.fplb_name like '%专用%'"},
      {6, "O'Neil", " a.fplb_no like '%O''Neil%'"},
      {8, "JGS", " (b.name like '%JGS%' or b.namecode like '%JGS%')"},
      {11, "2024", " a.zfdate like '%2024%'"},
      {12, "张", " a.zf_name like '%张%'"},
      {3, "", " 1=1"},
      {13, "", " 1=1"},
      {7, " a%", " a.jbr_name like '% a%%'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bills::InvoiceSearchCondition(c.item, c.typed), c.condition) << c.item;
  // A null string, as distinct from 1=1, tells the caller to leave the list alone instead of
  // reloading it without a condition.
  EXPECT_TRUE(bills::InvoiceSearchCondition(13, "x").isNull()) << "显示全部 with a text changes nothing";
}

}  // namespace
}  // namespace billtest
