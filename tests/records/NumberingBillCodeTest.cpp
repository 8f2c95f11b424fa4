// Codes of numbered records: layout, serial, restarts, codes in use, failures,
// and the plans of the statements against a large table.
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "NumberingFixture.h"
#include "core/Globals.h"
#include "core/TableKeys.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "records/BillCode.h"
#include "settings/SettingsValues.h"

namespace numberingtest {
namespace {

// The statements a connection runs, one text each.
int TraceCodeStatement(unsigned, void* context, void*, void* text) {
  // The statement event passes the SQL before its values are filled in, so the ? marks are still
  // there for ExpectIndexSearches to count. context is the list that was given to
  // sqlite3_trace_v2, and it must outlive the trace.
  static_cast<QStringList*>(context)->append(QString::fromUtf8(static_cast<const char*>(text)));
  return 0;
}

// Each table that a traced statement reads is searched through an index
// (the rule row by its key aside), never walked row by row, and narrowed to
// a range of codes where the statement names a prefix or a range.
void ExpectIndexSearches(plat::db::Query& query, const QStringList& statements) {
  // Matches a bare ? as well as a numbered one such as ?2; the capture is empty for a bare one.
  static const QRegularExpression parameter(QStringLiteral("\\?(\\d*)"));
  for (const QString& sql : statements) {
    if (sql.contains(QStringLiteral("xt_billconfig"))) continue;
    int parameters = 0;
    for (const QRegularExpressionMatch& m : parameter.globalMatch(sql)) {
      // SQLite gives a bare ? the number after the highest so far, and a repeated ?1 stays one
      // parameter. A text with ?1, ?2 and ?1 again therefore needs two values, not three.
      parameters = m.captured(1).isEmpty() ? parameters + 1 : std::max(parameters, m.captured(1).toInt());
    }
    query.Close();
    query.SetSQL(QStringLiteral("explain query plan ") + sql);
    // The statement is explained, not run, so a dummy value for each parameter is enough.
    for (int i = 1; i <= parameters; ++i) query.Bind(i, QStringLiteral("x"));
    query.Open();
    // One range of codes for each prefix (LIKE) and each range the statement names.
    const qsizetype ranges = sql.count(QStringLiteral(" like ")) + sql.count(QStringLiteral(">="));
    qsizetype narrowed = 0;
    for (query.Data().First(); !query.Data().Eof(); query.Data().Next()) {
      const QString detail = query.FieldByName(QStringLiteral("detail")).AsString();
      // Other lines of a plan, such as those for sorting or for a subquery, name no access to a
      // table.
      if (!detail.startsWith(QStringLiteral("SCAN")) && !detail.startsWith(QStringLiteral("SEARCH")))
        continue;
      // A search by integer primary key does not contain the word INDEX and would fail here too,
      // which is why the read of the rule row is skipped above.
      EXPECT_TRUE(detail.startsWith(QStringLiteral("SEARCH")) && detail.contains(QStringLiteral("INDEX")))
          << sql.toStdString() << " -> " << detail.toStdString();
      // The plan shows a lower bound on billcode or tablecode with the same ending, so one pattern
      // serves both columns.
      if (detail.contains(QStringLiteral("code>?"))) ++narrowed;
    }
    // A prefix that the index cannot narrow would still read SEARCH if another column is matched,
    // but it would leave fewer ranges here than the statement names.
    EXPECT_EQ(narrowed, ranges) << sql.toStdString();
  }
}

// The code is placed between quotes as it stands, so it must not contain an apostrophe. In the
// cases below rule 4 counts bills of type 0 and rule 5 those of type 1.
QString Bill(int id, int type, const QString& code) {
  return QStringLiteral("insert into ss_sale(saleid,billtype,billcode) values(%1,%2,'%3')")
      .arg(id)
      .arg(type)
      .arg(code);
}
QString Invoice(int id, int type, const QString& code) {
  return QStringLiteral("insert into ss_invoicebill(invoicebillid,billtype,billcode) values(%1,%2,'%3')")
      .arg(id)
      .arg(type)
      .arg(code);
}
// assignments may hold several column=value pairs joined by commas, so one call can change two
// settings of a rule.
QString Rule(int rule, const QString& assignments) {
  return QStringLiteral("update xt_billconfig set %1 where billconfigid=%2").arg(assignments).arg(rule);
}
// useflag 0 means in use and 1 not in use; the mark TY of the second department must therefore not
// appear in a code.
const QString kDepartments = QStringLiteral(
    "insert into aa_department(departmentid,name,billmark,useflag) "
    "values(1,'财务部','CW',0),(2,'停用部','TY',1)");

class NumberingBillCodeTest : public NumberingTest {
 protected:
  // Makes the code inside a transaction, as a save does. An exception passes through to the
  // caller, which the failure test counts on.
  QString Code(int rule) {
    QString code;
    InTransaction([&](plat::db::Connection& c) {
      plat::db::Query query(c);
      code = records::MakeBillCode(rule, query);
    });
    return code;
  }
};

// The constructor gives the last three values defaults, so a case names them only where it departs
// from the fixture's settings.
struct CodeCase {
  CodeCase(const char* name, int rule, QStringList setup, QString expected, bool twoYear = false,
           QString department = {}, QDateTime clock = {})
      : name(name),
        rule(rule),
        setup(std::move(setup)),
        expected(std::move(expected)),
        twoYear(twoYear),
        department(std::move(department)),
        clock(std::move(clock)) {}
  const char* name;
  int rule;
  QStringList setup;  // statements run before the code is made
  QString expected;
  bool twoYear;
  QString department;
  QDateTime clock;  // invalid: the fixture's 2024-01-15 09:30
};

// Rule 4 as shipped: SR, "年月日", "-", width 4, no date separators, a serial per prefix.
TEST_F(NumberingBillCodeTest, CodesFollowTheRuleTodayAndTheLargestStoredCode) {
  // A date type that is not a known text, even one with a leading blank, leaves the date out. With
  // notype=0 the serial runs over all the rule's rows: 0007 of the day before beats 0002 of today,
  // so 0008 follows, and the ZC bill of the other type is not counted. A result already stored
  // elsewhere is passed over: with 0008 held by a bill of type 1, the code ends in 0009. startno
  // gives a width alone, at most 15 digits: 0050 still starts at 0001.
  const std::vector<CodeCase> cases = {
      // layout of the prefix
      {"year month day", 4, {}, "SR-20240115-0001"},
      {"date separators", 4, {Rule(4, "dateseparator=1")}, "SR-2024-01-15-0001"},
      {"two-digit year", 4, {}, "SR-240115-0001", true},
      {"month year", 4, {Rule(4, "codetype='月年'")}, "SR-012024-0001"},
      {"month day year", 4, {Rule(4, "codetype='月日年',dateseparator=1")}, "SR-01-15-2024-0001"},
      {"year", 4, {Rule(4, "codetype='年',separator='.',dateseparator=1")}, "SR.2024.0001"},
      {"year month", 4, {Rule(4, "codetype='年月',separator='.',dateseparator=1")}, "SR.2024.01.0001"},
      {"month year with points", 4, {Rule(4, "codetype='月年',separator='.'")}, "SR.012024.0001"},
      {"custom", 4, {Rule(4, "codetype='自定义'")}, "SR-0001"},
      {"date type with blanks", 4, {Rule(4, "codetype=' 年月日'")}, "SR-0001"},
      {"empty date type", 4, {Rule(4, "codetype=''")}, "SR-0001"},
      {"no separator", 4, {Rule(4, "separator=''")}, "SR202401150001"},
      // department marks
      {"department mark",
       4,
       {kDepartments, Rule(4, "departmentlimit=1")},
       "CWSR-20240115-0001",
       false,
       "财务部"},
      {"department mark with separators",
       4,
       {kDepartments, Rule(4, "departmentlimit=1,dateseparator=1")},
       "CW-SR-2024-01-15-0001",
       false,
       "财务部"},
      {"operator without department", 4, {kDepartments, Rule(4, "departmentlimit=1")}, "SR-20240115-0001"},
      {"department not in use",
       4,
       {kDepartments, Rule(4, "departmentlimit=1,dateseparator=1")},
       "-SR-2024-01-15-0001",
       false,
       "停用部"},
      {"each department its own serial",
       4,
       {kDepartments, Rule(4, "departmentlimit=1"), Bill(1, 0, "CWSR-20240115-0004"),
        Bill(2, 0, "SR-20240115-0009")},
       "CWSR-20240115-0005",
       false,
       "财务部"},
      {"no department continues the unmarked serial",
       4,
       {kDepartments, Rule(4, "departmentlimit=1"), Bill(1, 0, "CWSR-20240115-0004"),
        Bill(2, 0, "SR-20240115-0009")},
       "SR-20240115-0010"},
      {"a code that holds the prefix behind a mark is another prefix's",
       4,
       {Rule(4, "dateseparator=1"), Bill(1, 0, "CW-SR-2024-01-15-0004")},
       "SR-2024-01-15-0001"},
      // serials
      {"serial per prefix",
       4,
       {Bill(1, 0, "SR-20240114-0007"), Bill(2, 0, "SR-20240115-0002"), Bill(3, 1, "ZC-20240115-0031")},
       "SR-20240115-0003"},
      {"one serial over the table",
       4,
       {Rule(4, "notype=0"), Bill(1, 0, "SR-20240114-0007"), Bill(2, 0, "SR-20240115-0002"),
        Bill(3, 1, "ZC-20240115-0031")},
       "SR-20240115-0008"},
      {"new day starts again", 4, {Bill(1, 0, "SR-20240114-0007")}, "SR-20240115-0001"},
      {"letter case of a stored code", 4, {Bill(1, 0, "sr-20240115-0006")}, "SR-20240115-0007"},
      {"width 2 after 99", 4, {Rule(4, "startno='01'"), Bill(1, 0, "SR-20240115-99")}, "SR-20240115-100"},
      {"width 2 after 99 and 100",
       4,
       {Rule(4, "startno='01'"), Bill(1, 0, "SR-20240115-99"), Bill(2, 0, "SR-20240115-100")},
       "SR-20240115-101"},
      {"a serial past its width goes on by number",
       4,
       {Bill(1, 0, "SR-20240115-10004"), Bill(2, 0, "SR-20240115-10005")},
       "SR-20240115-10006"},
      {"width 3 after 041",
       4,
       {Rule(4, "startno='001',notype=0"), Bill(1, 0, "SR-20240101-041")},
       "SR-20240115-042"},
      {"digits after letters",
       4,
       {Rule(4, "startno='001',notype=0"), Bill(1, 0, "SR-AB7")},
       "SR-20240115-008"},
      {"largest ends in a letter",
       4,
       {Rule(4, "notype=0"), Bill(1, 0, "SR-20240114-0007"), Bill(2, 0, "SR-X-ABCD")},
       "SR-20240115-0001"},
      {"code in use outside the rule's rows is stepped over",
       4,
       {Rule(4, "notype=0"), Bill(1, 0, "SR-20240114-0007"), Bill(2, 1, "SR-20240115-0008")},
       "SR-20240115-0009"},
      {"start number is only a width", 4, {Rule(4, "startno='0050'")}, "SR-20240115-0001"},
      {"width above 15", 4, {Rule(4, "startno='00000000000000001'")}, "SR-20240115-000000000000001"},
      {"two-digit year over the table",
       4,
       {Rule(4, "notype=0"), Bill(1, 0, "SR-240115-0002")},
       "SR-240115-0003",
       true},
      {"expenses count apart",
       5,
       {Rule(5, "notype=0"), Bill(1, 0, "SR-20240115-0005"), Bill(2, 1, "ZC-20240115-0002")},
       "ZC-20240115-0003"},
      {"invoices share one serial",
       7,
       {Rule(7, "notype=0"), Invoice(1, 0, "KP-20240115-0004")},
       "SP-20240115-0005"},
      {"staff",
       3,
       {"insert into aa_staff(staffid,name,tablecode) values(2,'甲','YG007'),(3,'乙','YG012')"},
       "YG013"},
      {"empty prefix takes the whole code",
       2,
       {Rule(2, "billmark=''"),
        "insert into aa_company(companyid,name,tablecode) values(1,'甲','0009'),(2,'乙','0012')"},
       "0013"},
      {"empty prefix: 9 sorts above 10",
       2,
       {Rule(2, "billmark='',startno='01'"),
        "insert into aa_company(companyid,name,tablecode) values(1,'甲','9'),(2,'乙','10')"},
       "11"},
      {"empty start number",
       2,
       {Rule(2, "startno=''"), "insert into aa_company(companyid,name,tablecode) values(1,'甲','DW1')"},
       "DW2"},
      // the clock
      {"last second of the year",
       4,
       {Bill(1, 0, "SR-20241231-0003")},
       "SR-20241231-0004",
       false,
       {},
       QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))},
      {"first second of the new year",
       4,
       {Bill(1, 0, "SR-20241231-0003")},
       "SR-20250101-0001",
       false,
       {},
       QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0))},
      {"year rule over New Year",
       4,
       {Rule(4, "codetype='年'"), Bill(1, 0, "SR-2024-0007")},
       "SR-2025-0001",
       false,
       {},
       QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1))},
      {"year rule within the year",
       4,
       {Rule(4, "codetype='年'"), Bill(1, 0, "SR-2024-0007")},
       "SR-2024-0008",
       false,
       {},
       QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))},
      {"month rule over a month end",
       4,
       {Rule(4, "codetype='年月'"), Bill(1, 0, "SR-202401-0007")},
       "SR-202402-0001",
       false,
       {},
       QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0))},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework sets the fixture up once per test, not per case, so each case gets a fresh
    // start by hand. Rows left from one case would raise the serials of the next.
    TearDown();
    SetUp();
    if (!c.setup.isEmpty()) Exec(c.setup);
    // These settings are global, so they are written for each case, even when the value is the
    // default.
    settings::TwoDigitYear = c.twoYear;
    core::CurrentDepartmentName = c.department;
    // Has to follow SetUp, which puts the clock at the fixture's own time.
    if (c.clock.isValid()) plat::Clock::SetFixed(c.clock);
    EXPECT_EQ(Code(c.rule), c.expected);
  }
}

TEST_F(NumberingBillCodeTest, TheCallersUncommittedRowsCount) {
  InTransaction([](plat::db::Connection& c) {
    plat::db::Query query(c);
    // Inserted on the same connection and not committed. MakeBillCode works with the query it is
    // given and so sees the open transaction; a connection of its own would miss the row.
    query.SetSQL(Bill(1, 0, "SR-20240115-0005"));
    query.ExecSQL();
    EXPECT_EQ(records::MakeBillCode(4, query), QStringLiteral("SR-20240115-0006"));
    // Nothing is reserved: a second call before the insert gives the same code.
    EXPECT_EQ(records::MakeBillCode(4, query), QStringLiteral("SR-20240115-0006"));
  });
}

// Saves on several threads, each making its code inside its own write
// transaction right before the insert, never store one code twice.
TEST_F(NumberingBillCodeTest, ConcurrentSavesGetDistinctCodes) {
  constexpr int kThreads = 4;
  // 4 threads with 25 saves each make 100 bills, the number expected at the end.
  constexpr int kSaves = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kSaves; ++i) {
        // An exception that leaves a thread function ends the whole program, so it is caught and
        // counted. The counter is atomic because the threads share it.
        try {
          InTransaction([](plat::db::Connection& c) {
            plat::db::Query query(c), write(c);
            // Code, key and insert share one transaction. Were the code made before it began, two
            // threads could read the same largest code and both store its successor.
            const QString code = records::MakeBillCode(4, query);
            const int key = core::GetNextTableKey(QStringLiteral("ss_sale"), query, write);
            // GetNextTableKey was handed this query as well, so it is closed before it takes a new
            // statement.
            write.Close();
            write.SetSQL(QStringLiteral("insert into ss_sale(saleid,billtype,billcode) values(?,0,?)"));
            write.Bind(1, key);
            write.Bind(2, code);
            write.ExecSQL();
          });
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  // The threads must be finished before the counter and the table are read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // 100 distinct codes between 0001 and 0100 leave room for neither a duplicate nor a gap.
  EXPECT_EQ(Rows("select count(distinct billcode), min(billcode), max(billcode) from ss_sale"),
            QStringList{"100,SR-20240115-0001,SR-20240115-0100"});
}

TEST_F(NumberingBillCodeTest, AFailureRaisesAndLogsNothing) {
  // The table to number comes from the rule row, so a missing rule or a wrong table name shows
  // only when a code is made.
  const std::vector<std::pair<const char*, QStringList>> cases = {
      {"no rule row", {"delete from xt_billconfig where billconfigid=4"}},
      {"no such table", {Rule(4, "tablename='no_such_table'")}},
      {"a table name that is not a name", {Rule(4, "tablename='ss_sale where 1=1; --'")}},
  };
  for (const auto& [name, setup] : cases) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    Exec(setup);
    EXPECT_THROW(Code(4), plat::AppException);
    // MakeBillCode raises without writing an entry, so whoever catches the exception decides what
    // to log.
    EXPECT_TRUE(LogEntries().isEmpty());
  }
}

TEST_F(NumberingBillCodeTest, TheProposedCodeIsTheCodeOfNowOrEmpty) {
  Exec({Bill(1, 0, "SR-20240115-0001")});
  EXPECT_EQ(records::FetchNextBillCode(4), QStringLiteral("SR-20240115-0002"));
  EXPECT_EQ(records::FetchNextBillCode(6), QStringLiteral("KP-20240115-0001"));
  // There is no rule 99. The failure that MakeBillCode would raise becomes an empty text here,
  // which the caller has to take as no proposal.
  EXPECT_EQ(records::FetchNextBillCode(99), QString());
  // Points the global pool name at nothing, so this time it is the connection that fails; rule 4
  // itself gave a code a moment ago.
  core::DbPoolName = QStringLiteral("no such definition");
  EXPECT_EQ(records::FetchNextBillCode(4), QString());
}

TEST(NumberingCodeSerial, TrailingDigitsOfTheWindow) {
  // The width picks the last characters of the code, and the digits at the end of that window
  // count: width 3 takes 345 from X12345, and 4B7 gives 7 because the letter cuts off the 4. A
  // code shorter than the window, such as 12 with width 3, gives 0.
  const std::vector<std::tuple<QString, QString, int>> cases = {
      {"3", "SR-005", 5}, {"3", "X12345", 345}, {"3", "AB7", 7},   {"3", "4B7", 7},
      {"3", "000", 0},    {"3", "12", 0},       {"4", "A-12", 12}, {"10", "2147483647", 2147483647},
  };
  for (const auto& [width, code, expected] : cases)
    EXPECT_EQ(records::ParseCodeSerial(width, code), expected) << code.toStdString();
  // These raise: a window that ends in a letter, a width of 0 or one that is no number, the
  // full-width digit U+FF11, which looks like a 1 but is not ASCII, and 2147483648, one above the
  // largest int.
  const std::vector<std::pair<QString, QString>> failing = {
      {"3", "A1B"}, {"0", "SR-005"}, {"3", QStringLiteral("A1\uFF11")}, {"10", "2147483648"}, {"x", "123"}};
  for (const auto& [width, code] : failing) {
    EXPECT_THROW(records::ParseCodeSerial(width, code), plat::ConvertError) << code.toStdString();
  }
}

TEST(NumberingCodeSerial, ZeroPadding) {
  // The text of zeros gives the width by its length. A number that needs more digits is written in
  // full: 12345 is not cut to four.
  EXPECT_EQ(records::ZeroPadNumber("000000000000000", 42), QStringLiteral("000000000000042"));
  EXPECT_EQ(records::ZeroPadNumber("0000", 12345), QStringLiteral("12345"));
  EXPECT_EQ(records::ZeroPadNumber("", 7), QStringLiteral("7"));
}

// `count` codes of one prefix, serials from 1 on in `width` digits (wider
// once they outgrow it), numbered from key `firstKey`.
QString Serials(const QString& prefix, int count, int firstKey = 1, const QString& table = "ss_sale",
                int width = 4) {
  const QString row = table == QStringLiteral("ss_sale") ? QStringLiteral("saleid,billtype,billcode")
                                                         : QStringLiteral("companyid,name,tablecode");
  // Keys run from firstKey on, apart from the serials: with firstKey 20001, serial 1 gets key
  // 20001. That lets two runs share one table without sharing keys.
  const QString values = table == QStringLiteral("ss_sale")
                             ? QStringLiteral("i+%1,0,").arg(firstKey - 1)
                             : QStringLiteral("i+%1,'单位'||i,").arg(firstKey - 1);
  // The recursive part counts i from 1 to count. substr with a negative start takes characters
  // from the end: for i = 7 the last 4 of 00007 give 0007, and for i = 10000 max(4,5) keeps all 5
  // digits.
  return QStringLiteral(
             "with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
             "insert into %2(%3) select %4'%5'||substr('%6'||i,-max(%7,length(i))) from n")
      .arg(count)
      .arg(table, row, values, prefix, QString(width, QLatin1Char('0')))
      .arg(width);
}
// Deletes by key. For a run stored with firstKey 1, key and serial are the same number, so the
// bounds can be read as serials.
QString DeleteBills(int firstKey, int lastKey) {
  return QStringLiteral("delete from ss_sale where saleid between %1 and %2").arg(firstKey).arg(lastKey);
}

// Once the serials outgrow their width, text order puts …-9999 above
// …-10000 and mixes the lengths (…-1000, …-10000, …-10001, …-1001): the next
// code still follows the largest serial by number, whatever bills were
// deleted inside the run, found with a few look-ups however many codes the
// period holds.
TEST_F(NumberingBillCodeTest, ASerialPastItsWidthFollowsTheLargestByNumberInAFewLookUps) {
  const QString day = QStringLiteral("SR-20240115-");
  // The gaps sit where a search for the largest number could stop too early: at the top of the old
  // width, at the first serials past it, and inside the run. Serials deleted in the middle are not
  // given out again, but those at the end are: with 10400 to 10500 gone, the largest left is 10399
  // and 10400 follows. Codes such as 1000x are as long as a serial without being one.
  const struct Case {
    const char* name;
    QStringList setup;
    int rule;
    QString expected;
  } cases[] = {
      {"a day of 12,000 bills", {Serials(day, 12000)}, 4, "SR-20240115-12001"},
      {"the day before counts apart",
       {Serials("SR-20240114-", 12000), Serials(day, 10500, 20001)},
       4,
       "SR-20240115-10501"},
      {"a year of 20,000 bills", {Rule(4, "codetype='年'"), Serials("SR-2024-", 20000)}, 4, "SR-2024-20001"},
      {"one serial over the table", {Rule(4, "notype=0"), Serials(day, 12000)}, 4, "SR-20240115-12001"},
      {"whole codes", {Rule(2, "billmark=''"), Serials("", 12000, 1, "aa_company")}, 2, "12001"},
      // bills deleted for real (a key is the serial of its code)
      {"the largest code by text deleted", {Serials(day, 10500), DeleteBills(9999, 9999)}, 4, day + "10501"},
      {"the top of the width deleted", {Serials(day, 10500), DeleteBills(9500, 9999)}, 4, day + "10501"},
      {"the first ten past the width deleted",
       {Serials(day, 10500), DeleteBills(10000, 10009)},
       4,
       day + "10501"},
      {"a gap where steps that double land",
       {Serials(day, 10500), DeleteBills(10063, 10063)},
       4,
       day + "10501"},
      {"every seventh deleted",
       {Serials(day, 10500), "delete from ss_sale where saleid>9990 and saleid%7=3"},
       4,
       day + "10501"},
      {"a run of 900 deleted inside", {Serials(day, 12000), DeleteBills(10100, 10999)}, 4, day + "12001"},
      {"the last ones deleted", {Serials(day, 10500), DeleteBills(10400, 10500)}, 4, day + "10400"},
      {"past two widths",
       {Rule(4, "startno='01'"), Serials(day, 1050, 1, "ss_sale", 2), DeleteBills(999, 999),
        DeleteBills(1010, 1019)},
       4,
       day + "1051"},
      {"hand-typed codes as long as the serials",
       {Serials(day, 10500), DeleteBills(10000, 10009), Bill(30000, 0, day + "1000x"),
        Bill(30001, 0, day + "1050X")},
       4,
       day + "10501"},
      {"a hand-typed code ends the text order",
       {Serials(day, 10500), Bill(20000, 0, "SR-20240115-X")},
       4,
       day + "10501"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Exec(c.setup);
    InTransaction([&](plat::db::Connection& connection) {
      QStringList statements;
      // Tracing covers the one call below, so the list holds the statements of MakeBillCode and
      // none of the setup.
      sqlite3_trace_v2(connection.Handle(), SQLITE_TRACE_STMT, TraceCodeStatement, &statements);
      plat::db::Query query(connection);
      const QString code = records::MakeBillCode(c.rule, query);
      EXPECT_EQ(code, c.expected);
      // Must be off before the queries below: ExpectIndexSearches walks the list while it runs
      // statements on this connection, and the trace would go on appending to it.
      sqlite3_trace_v2(connection.Handle(), 0, nullptr, nullptr);
      // Above every stored code of its prefix that is digits after it, by
      // number (longer, or as long and not below in text), and unused.
      const bool company = c.rule == 2;
      const QString table = company ? QStringLiteral("aa_company") : QStringLiteral("ss_sale");
      const QString column = company ? QStringLiteral("tablecode") : QStringLiteral("billcode");
      // Cuts the expected code behind its last dash: SR-20240115-12001 gives SR-20240115-. Whole
      // codes have no dash, so lastIndexOf gives -1 and the prefix is empty.
      const QString prefix = c.expected.left(c.expected.lastIndexOf('-') + 1);
      query.Close();
      // Text order alone would mislead, as 9999 sorts above 10000, so the length is compared
      // first. The glob drops codes with anything but digits after the prefix, such as 1050X,
      // which do not count as serials.
      query.SetSQL(QStringLiteral("select count(*) as n from %1 where %2 like ?1||'%' and "
                                  "substr(%2,length(?1)+1) not glob '*[^0-9]*' and "
                                  "(length(%2)>length(?2) or (length(%2)=length(?2) and %2>=?2))")
                       .arg(table, column));
      query.Bind(1, prefix);
      query.Bind(2, code);
      query.Open();
      EXPECT_EQ(query.FieldByName(QStringLiteral("n")).AsInteger(), 0);
      // The rule, the largest code, then a few look-ups of the index: no
      // statement for each taken code.
      EXPECT_LE(statements.size(), 2 + 2 * 15) << statements.join('\n').left(2000).toStdString();
      // A small number of statements could still be slow if one of them walked 12,000 rows, so the
      // plans are checked as well.
      ExpectIndexSearches(query, statements);
    });
  }
}

// Statements traced while a code is made, each looked at with EXPLAIN QUERY PLAN:
// none may walk a numbered table row by row.

TEST_F(NumberingBillCodeTest, TheStatementsOfABillCodeSearchAnIndex) {
  // The cases share one database and their setups stay in force, which works because each setup
  // changes only the rule of its own case.
  const std::vector<std::pair<int, QStringList>> cases = {
      {4, {}},                                          // serial per prefix
      {5, {Rule(5, "billmark='',codetype='自定义'")}},  // whole codes
      {6, {}},                                          // invoices
      {2, {Rule(2, "billmark=''")}},                    // counterparties, whole codes
  };
  for (const auto& [rule, setup] : cases) {
    SCOPED_TRACE(rule);
    if (!setup.isEmpty()) Exec(setup);
    // rule comes from a structured binding, which C++17 does not let a lambda capture by
    // reference, so it is copied under its own name.
    InTransaction([&, rule = rule](plat::db::Connection& c) {
      QStringList statements;
      sqlite3_trace_v2(c.Handle(), SQLITE_TRACE_STMT, TraceCodeStatement, &statements);
      plat::db::Query query(c);
      // The code itself is not looked at; the call is made for the statements it runs.
      records::MakeBillCode(rule, query);
      sqlite3_trace_v2(c.Handle(), 0, nullptr, nullptr);
      // Guards the check that follows: with an empty list it would look at nothing and pass.
      ASSERT_GE(statements.size(), 3);
      ExpectIndexSearches(query, statements);
    });
  }
}

}  // namespace
}  // namespace numberingtest
