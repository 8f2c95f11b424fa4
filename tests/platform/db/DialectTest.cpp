// The functions and rewrites that keep the Access forms of our statements
// working on the engine, as one table of cases.
#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "DbFixture.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

namespace dbtest {
namespace {

class DialectTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    const char* tz = std::getenv("TZ");
    m_hadTz = tz != nullptr;
    if (tz) m_oldTz = tz;
    Exec(
        QStringLiteral("CREATE TABLE words (id INTEGER PRIMARY KEY, name TEXT, topic TEXT);"
                       "INSERT INTO words VALUES (1, 'a', 't1'), (2, 'b', 't2'), (3, 'c', 't3')"));
  }
  void TearDown() override {
    if (m_hadTz) {
      setenv("TZ", m_oldTz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    DbTest::TearDown();
  }
  bool m_hadTz = false;
  std::string m_oldTz;
};

struct DialectCase {
  const char* fields;    // "SELECT <fields>", or the fields argument of a list query when table is set
  const char* expected;  // rows joined by "|", NULL as "NULL"; "error:<text>" for an SQL error
  const char* table = nullptr;
  const char* tz = nullptr;      // TZ for the case, with now fixed at nowUtc
  const char* nowUtc = nullptr;  // "yyyy-mm-ddThh:mm:ssZ"
};

TEST_F(DialectTest, FunctionsAndRewrites) {
  const DialectCase cases[] = {
      // datediff: boundaries crossed, time ignored; b = 2024-03-13, a Wednesday.
      {"datediff('d', '2024-03-13 00:00:01', '2024-03-13')", "0"},
      {"datediff('d', '2024-03-12 23:59:59', '2024-03-13')", "1"},
      {"datediff('ww', '2024-03-10', '2024-03-13')", "0"},
      {"datediff('ww', '2024-03-09', '2024-03-13')", "1"},
      {"datediff('ww', '2024-03-17', '2024-03-13')", "-1"},
      {"datediff('m', '2024-02-29', '2024-03-13')", "1"},
      {"datediff('m', '2024-03-31 23:00:00', '2024-03-01')", "0"},
      {"datediff('yyyy', '2023-12-31 23:00:00', '2024-01-01')", "1"},
      {"datediff('d', '2024-03-14', '2024-03-13')", "-1"},
      {"datediff('D', '2024-03-01', '2024-03-13 12:00:00')", "12"},
      {"datediff('d', NULL, '2024-03-13')", "NULL"},
      {"datediff('q', '2024-03-01', '2024-03-13')", "error:invalid interval 'q'"},
      {"datediff('d', 'yesterday', '2024-03-13')", "error:'yesterday' is not a valid date"},
      // date(): local today from the clock, just before and after local midnight.
      {"date()", "2024-03-12", nullptr, "Asia/Shanghai", "2024-03-12T15:30:00Z"},
      {"date()", "2024-03-13", nullptr, "Asia/Shanghai", "2024-03-12T16:30:00Z"},
      {"date()", "2024-03-12", nullptr, "UTC", "2024-03-12T23:30:00Z"},
      {"date()", "2024-03-13", nullptr, "UTC", "2024-03-13T00:30:00Z"},
      {"datediff('d', '2024-03-12', date())", "1", nullptr, "Asia/Shanghai", "2024-03-12T16:30:00Z"},
      {"date('2024-03-13', '+1 day')", "2024-03-14"},  // the engine's date() with arguments stays
      // iif: non-NULL and non-zero takes the first branch.
      {"iif(1, 'a', 'b')", "a"},
      {"iif(0, 'a', 'b')", "b"},
      {"iif(NULL, 'a', 'b')", "b"},
      {"iif(0.5, 'a', NULL)", "a"},
      {"iif(1 = 2, 'a', NULL)", "NULL"},
      // format with both patterns.
      {"format('2024-03-05', 'yyyy-mm-dd')", "2024-03-05"},
      {"format('2024-03-05 14:20:00', 'yyyy-mm-dd')", "2024-03-05"},
      {"format('2024-03-05', 'yyyy-m')", "2024-3"},
      {"format('2024-11-05 08:00:00', 'yyyy-m')", "2024-11"},
      {"format(NULL, 'yyyy-mm-dd')", "NULL"},
      // right: RIGHT is a join keyword to the engine, so the call names it quoted
      {"\"right\"('BX20240313001', 3)", "001"},
      {"\"right\"('收入单据', 2)", "单据"},
      {"\"right\"('ab', 5)", "ab"},
      {"\"right\"('ab', 0)", ""},
      {"\"right\"(NULL, 2)", "NULL"},
      {"right('ab', 1)", "error:syntax error"},
      // a leading "top N " in a fields argument becomes LIMIT N
      {"top 1 *", "1,a,t1", "words"},
      {"TOP 2 name", "a|b", "words"},
      {"  top 1 name, topic", "a,t1", "words"},
      {"topic", "t1|t2|t3", "words"},
      {"top1 name", "error:", "words"},
  };
  for (const DialectCase& c : cases) {
    SCOPED_TRACE(c.fields);
    if (c.tz) {
      setenv("TZ", c.tz, 1);
      tzset();
      const qint64 secs = QDateTime::fromString(QLatin1String(c.nowUtc), Qt::ISODate).toSecsSinceEpoch();
      plat::Clock::SetSource([secs] { return QDateTime::fromSecsSinceEpoch(secs); });
    } else {
      plat::Clock::Reset();
    }
    QString fields = QString::fromUtf8(c.fields);
    QString sql = QStringLiteral("SELECT ") + fields;
    if (c.table) {
      const QString limit = plat::db::TopClause(fields);
      sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY id%3").arg(fields, QLatin1String(c.table), limit);
    }
    QString actual;
    try {
      actual = Rows(sql).join(QLatin1Char('|'));
    } catch (const std::exception& e) {
      actual = QStringLiteral("error:") + QString::fromUtf8(e.what());
    }
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(QLatin1String("error:"))) {
      EXPECT_TRUE(actual.startsWith(QLatin1String("error:")) && actual.contains(expected.mid(6)))
          << actual.toStdString();
    } else {
      EXPECT_EQ(actual, expected);
    }
  }
}

TEST_F(DialectTest, QuotedTextReachesTheEngineUnchanged) {
  for (const QString& text :
       {QStringLiteral("O'Brien's"), QStringLiteral("''"), QStringLiteral("无引号 ' ;--")}) {
    EXPECT_EQ(Rows(QStringLiteral("SELECT '%1'").arg(plat::db::QuoteSqlText(text))), QStringList{text});
  }
}

}  // namespace
}  // namespace dbtest
