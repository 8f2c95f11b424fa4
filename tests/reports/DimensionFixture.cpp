/*
 * Fills the member and bill tables with known rows and works out in plain C++ what the statistics
 * must return for them. Each bill goes both into ss_sale and into the list `bills`, and the
 * expected figures are summed from that list, so rows written past AddDimBills would be missing
 * from them. The member lists are written out by hand from the rows SetUp inserts, so the two must
 * change together. On the other side a statement is run and its table turned into maps that a test
 * can compare with the expected figures.
 */
#include "DimensionFixture.h"

#include "platform/dataset/MemTable.h"

namespace statstest {
namespace {

// A null string becomes SQL NULL, an empty one becomes ''. Inner quotes are doubled, so O'Bank is
// written as 'O''Bank'. The copy is needed because replace changes the string in place.
QString Quote(const QString& text) {
  return text.isNull() ? QStringLiteral("NULL")
                       : QLatin1Char('\'') + QString(text).replace("'", "''") + QLatin1Char('\'');
}

}  // namespace

void DimensionTest::SetUp() {
  StatsTest::SetUp();
  // The four tables are emptied first so that only the members below can be listed. Some rows
  // point nowhere on purpose: 李四 names a department without a row, and two counterparties carry
  // the type ids 0 and 99, which have no type; Members expects an empty extra for them.
  Exec({"delete from aa_chargeaccount", "delete from aa_chargeitem", "delete from aa_department",
        "delete from aa_staff",
        // Accounts: opening balances, one out of use, one name with a quote.
        "insert into aa_chargeaccount (name,qc_amt,useflag) values ('现金',1000,0)",
        "insert into aa_chargeaccount (name,qc_amt,useflag) values ('银行',0,0)",
        "insert into aa_chargeaccount (name,qc_amt,useflag) values ('O''Bank',50.25,0)",
        "insert into aa_chargeaccount (name,qc_amt,useflag) values ('旧账户',10,1)",
        "insert into aa_chargeitem (name,useflag) values ('房租',0)",
        "insert into aa_chargeitem (name,useflag) values ('工资',0)",
        "insert into aa_chargeitem (name,useflag) values ('O''Item',0)",
        "insert into aa_chargeitem (name,useflag) values ('停用项',1)",
        "insert into aa_department (name,useflag) values ('财务部',0)",
        "insert into aa_department (name,useflag) values ('销售部',0)",
        "insert into aa_department (name,useflag) values ('O''Dept',0)",
        "insert into aa_department (name,useflag) values ('停用部',1)",
        // Staff: operators may log in, handlers carry the handler mark.
        "insert into aa_staff (tablecode,name,department_name,loginflag,jbr_flag,useflag) values "
        "('S03','张三','财务部',1,1,0)",
        "insert into aa_staff (tablecode,name,department_name,loginflag,jbr_flag,useflag) values "
        "('S01','李四','无此部门',0,1,0)",
        "insert into aa_staff (tablecode,name,department_name,loginflag,jbr_flag,useflag) values "
        "('S02','王五','销售部',1,0,0)",
        "insert into aa_staff (tablecode,name,department_name,loginflag,jbr_flag,useflag) values "
        "('S04','离职','财务部',1,1,1)",
        "insert into aa_staff (tablecode,name,department_name,loginflag,jbr_flag,useflag) values "
        "('S05','O''Neil',NULL,0,1,0)",
        "insert into aa_companytype (companytypeid,name) values (1,'客户')",
        "insert into aa_companytype (companytypeid,name) values (2,'供应商')",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
        "(1,'C01','华东贸易',1,0)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
        "(2,'C02','城南物业',2,0)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
        "(3,'C03','无类别',0,0)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
        "(4,'C04','停用单位',1,1)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
        "(5,'C05','O''Co',99,0)"});
  // Around March 2024: period edges on either date, voids, an audited bill,
  // refunds, names of members out of use or of nobody, cents.
  AddDimBills({
      {0, 0, "2024-03-01", "2024-02-28", 100, "现金", "房租", "财务部", "张三", "李四", 1},
      {1, 0, "2024-03-31", "2024-03-31", 50, "现金", "房租", "财务部", "王五", "张三", 1},
      {0, 0, "2024-02-29", "2024-03-02", 7, "银行", "工资", "销售部", "张三", "李四", 2},
      {0, 0, "2024-04-01", "2024-03-30", 9, "银行", "工资", "销售部", "王五", "O'Neil", 2},
      {0, 2, "2024-03-10", "2024-03-10", 1000, "现金", "房租", "财务部", "张三", "张三", 1},
      {0, 1, "2024-03-10", "2024-03-10", 500, "银行", "工资", "销售部", "张三", "张三", 2},
      {0, 0, "2024-03-15", "2024-03-15", -0.1, "O'Bank", "O'Item", "O'Dept", "O'Neil", "O'Neil", 5},
      {0, 0, "2024-03-15", "2024-03-15", 0.2, "O'Bank", "O'Item", "O'Dept", "张三", "李四", 5},
      {1, 0, "2024-03-16", "2024-03-16", 0.3, "O'Bank", "工资", "财务部", "张三", "李四", 3},
      {1, 0, "2024-03-20", "2024-03-20", 44, "旧账户", "停用项", "停用部", "离职", "离职", 4},
      {0, 0, "2024-03-20", "2024-03-20", 33, "无此账户", "无此项目", "无此部门", "无名", "无名", 9},
      {1, 0, "2024-03-05", "", 12.5, "", "", "", "", "", 0},
      {1, 0, "2023-12-31", "2023-12-31", 20, "现金", "房租", "财务部", "王五", "李四", 3},
      {0, 0, "2024-03-03", "2024-03-03", 300, "现金", "工资", "销售部", "王五", "张三", 2},
  });
}

// Can be called repeatedly: a derived fixture adds its bills to those of SetUp, and the expected
// figures cover both.
void DimensionTest::AddDimBills(const QVector<DimBill>& list) {
  QStringList statements;
  for (const DimBill& b : list) {
    // 17 significant digits carry a double such as -0.1 into the database unchanged. The bill code
    // continues over calls: `bills` grows only after the loop, so the statements built so far
    // supply the rest of the number. SetUp's 14 bills get D0 to D13 and the next call starts at
    // D14.
    statements << QStringLiteral(
                      "insert into ss_sale (billtype,billstate,actdate,billdate,t_amt,jszh_name,ywxm_name,"
                      "department_name,op_name,jbr_name,companyid,billcode) values "
                      "(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,'D%12')")
                      .arg(b.type)
                      .arg(b.state)
                      .arg(Quote(b.act), b.bill.isEmpty() ? QStringLiteral("NULL") : Quote(b.bill))
                      .arg(b.amount, 0, 'g', 17)
                      .arg(Quote(b.account), Quote(b.item), Quote(b.department), Quote(b.op),
                           Quote(b.handler))
                      .arg(b.company)
                      .arg(bills.size() + statements.size());
  }
  Exec(statements);
  bills += list;
}

// Rows with useflag 1 are left out. Names stand in code point order, so O'Bank comes before the
// Chinese names; staff are ordered by code instead.
QVector<DimMember> DimensionTest::Members(reports::Dimension dimension, reports::StaffRole role) const {
  using reports::Dimension;
  switch (dimension) {
    case Dimension::Account:
      return {{"O'Bank", "O'Bank"}, {"现金", "现金"}, {"银行", "银行"}};
    case Dimension::BusinessItem:
      return {{"O'Item", "O'Item"}, {"工资", "工资"}, {"房租", "房租"}};
    case Dimension::Department:
      return {{"O'Dept", "O'Dept"}, {"财务部", "财务部"}, {"销售部", "销售部"}};
    case Dimension::Staff:
      // Operators need loginflag 1, which leaves S02 and S03; handlers need jbr_flag 1, which
      // leaves S01, S03 and S05. S04 has both flags but is out of use.
      if (role == reports::StaffRole::Operator)
        return {{"王五", "王五", "S02", "销售部"}, {"张三", "张三", "S03", "财务部"}};
      return {
          {"李四", "李四", "S01", ""}, {"张三", "张三", "S03", "财务部"}, {"O'Neil", "O'Neil", "S05", ""}};
    case Dimension::Counterparty:
      // Counterparties are keyed by id but ordered by name, which is why 5 comes first.
      return {{"5", "O'Co", "", ""},
              {"1", "华东贸易", "", "客户"},
              {"2", "城南物业", "", "供应商"},
              {"3", "无类别", "", ""}};
  }
  return {};
}

QString DimensionTest::KeyOf(const DimBill& bill, reports::Dimension dimension, reports::StaffRole role) {
  using reports::Dimension;
  switch (dimension) {
    case Dimension::Account:
      return bill.account;
    case Dimension::BusinessItem:
      return bill.item;
    case Dimension::Department:
      return bill.department;
    case Dimension::Staff:
      return role == reports::StaffRole::Operator ? bill.op : bill.handler;
    case Dimension::Counterparty:
      // A bill without a counterparty yields "0", a key no member has, so Expected skips it.
      return QString::number(bill.company);
  }
  return {};
}

// With the period switched off every bill passes, even one without a date. Otherwise both ends are
// included: the first bill, acted on 2024-03-01 and billed on 2024-02-28, is inside March by
// action date and outside by bill date.
bool InPeriod(const DimBill& bill, const reports::PeriodFilter& period) {
  if (!period.on) return true;
  const QString day = period.dateType == 0 ? bill.bill : bill.act;
  const QDate d = QDate::fromString(day, "yyyy-MM-dd");
  return d.isValid() && d >= period.span.from && d <= period.span.to;
}

QMap<QString, DimFigures> DimensionTest::Expected(reports::Dimension dimension,
                                                  const reports::DimensionFilter& filter) const {
  QMap<QString, DimFigures> figures;
  // Reading a missing key of a QMap inserts a zeroed entry, so members without bills are expected
  // as rows of zeros.
  for (const DimMember& m : Members(dimension, filter.staffRole)) figures[m.key];
  if (dimension == reports::Dimension::Account) {
    // Only accounts have an opening balance. 银行 opens at 0 and needs no line; 旧账户 is out of use
    // and must not be touched, as indexing it would add it to the result.
    figures["现金"].opening = 1000;
    figures["O'Bank"].opening = 50.25;
    for (auto it = figures.begin(); it != figures.end(); ++it) it->balance = it->opening;
  }
  for (const DimBill& b : bills) {
    const QString key = KeyOf(b, dimension, filter.staffRole);
    // The check for the key must come before the indexing below, which would otherwise create
    // entries for unknown names such as 无此账户.
    if (b.state != 0 || !figures.contains(key)) continue;
    DimFigures& f = figures[key];
    // The balance is taken before the period test, so it covers valid bills of all dates, while
    // counts and amounts cover the period only. With SetUp's bills, 现金 ends at 1000 + 100 - 50 -
    // 20 + 300 = 1330, but March by action date shows income 400 from two bills and expense 50
    // from one; the 20 of December 2023 affects only the balance.
    f.balance += b.type == 0 ? b.amount : -b.amount;
    if (!InPeriod(b, filter.period)) continue;
    (b.type == 0 ? f.sCnt : f.fCnt) += 1;
    (b.type == 0 ? f.sAmt : f.fAmt) += b.amount;
  }
  return figures;
}

// Walks the table with its own cursor, which is left at the end. A table that was never opened
// gives no rows.
QVector<QVariantMap> DimensionTest::Read(plat::db::MemTable& table) {
  QVector<QVariantMap> rows;
  if (!table.Active()) return rows;
  for (table.First(); !table.Eof(); table.Next()) {
    QVariantMap row;
    for (int i = 0; i < table.FieldCount(); ++i) row[table.Fields(i).FieldName()] = table.Fields(i).Value();
    rows << row;
  }
  return rows;
}

QVector<QVariantMap> DimensionTest::Load(const reports::ReportStatement& statement) {
  plat::db::MemTable table;
  const core::QueryCounts counts = reports::RunReportStatement(statement, &table);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failure the test goes on with the rows Read finds, with the error and the SQL in its
  // output.
  EXPECT_TRUE(counts.loaded) << counts.error.toStdString() << "\n" << statement.Sql().toStdString();
  return Read(table);
}

}  // namespace statstest
