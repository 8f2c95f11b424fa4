// Field kinds and values of loaded rows, bound values, paging and the
// statement errors of Query.
#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Sqlite.h"

namespace dbtest {
namespace {

using plat::ConvertError;
using plat::DbError;
using plat::db::Connection;
using plat::db::FieldKind;
using plat::db::Query;

// Each test starts with table k holding one fully filled row and one row of edge cases: an integer
// beyond 32 bits, NULLs, empty text in price, name and billdate, and a DATETIME without a time
// part.
class QueryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // CREATE TABLE has no IF NOT EXISTS, so this needs a database that does not hold k yet.
    Exec(QStringLiteral(
        "CREATE TABLE k (id INTEGER PRIMARY KEY, n INTEGER, amt REAL, price NUMERIC, name TEXT,"
        " code VARCHAR(20), billdate DATE, zfdate DATETIME, tm TIME, pic BLOB, flag BOOLEAN);"
        "INSERT INTO k VALUES (1, 7, 12.5, 3, '收入', 'A1', '2024-03-13', '2024-03-13 08:05:09', '10:20:30',"
        " x'00ff', 1);"
        "INSERT INTO k VALUES (2, 5000000000, NULL, '', '', NULL, '', '2024-03-14', NULL, NULL, 0)"));
    // Only the definition's name is set. No test calls Open on this connection; the queries run on
    // it as it stands.
    m_connection.ConnectionDefName = m_def;
  }
  Connection m_connection;
};

// The QVariants carry the expected type as well as the value: a plain 7 would be an int, which is
// why the Int64 column is written with qint64.
struct KindCase {
  const char* column;
  FieldKind kind;
  QVariant row1;
  // QString() is a valid, empty text and so differs from QVariant(): name expects the first in row
  // 2, code the second.
  QVariant row2;  // invalid = NULL
};

// Columns of k are judged by their declared types. The e_ columns are expressions without one, so
// their kind must come from values: e_late is NULL in row 1 and becomes Float through the 2.5 of
// row 2, while e_null never gets a value and ends as String.
TEST_F(QueryTest, KindsComeFromDeclaredTypesOrFirstValuesAndValuesHaveTheKindsType) {
  Query q(m_connection);
  q.SetSQL(QStringLiteral(
      "SELECT id, n, amt, price, name, code, billdate, zfdate, tm, pic, flag, id * 2 AS e_int, amt / 2 AS "
      "e_real,"
      " name || 'x' AS e_text, NULL AS e_null, iif(id = 1, NULL, 2.5) AS e_late FROM k ORDER BY id"));
  q.Open();
  // The entries stand in the order of the SELECT list, because fields[i] is compared with
  // cases[i]. A column added to one must be added at the same place in the other.
  const KindCase cases[] = {
      {"id", FieldKind::Integer, 1, 2},
      {"n", FieldKind::Int64, qint64(7), qint64(5000000000)},  // one value beyond 32 bits widens the column
      {"amt", FieldKind::Float, 12.5, QVariant()},
      {"price", FieldKind::Float, 3.0, QVariant()},  // empty text in a number column reads NULL
      {"name", FieldKind::String, QStringLiteral("收入"), QString()},
      {"code", FieldKind::String, QStringLiteral("A1"), QVariant()},
      {"billdate", FieldKind::Date, QDate(2024, 3, 13), QVariant()},
      {"zfdate", FieldKind::DateTime, QDateTime(QDate(2024, 3, 13), QTime(8, 5, 9)),
       QDateTime(QDate(2024, 3, 14), QTime(0, 0))},
      {"tm", FieldKind::Time, QTime(10, 20, 30), QVariant()},
      {"pic", FieldKind::Blob, QByteArray("\x00\xff", 2), QVariant()},
      {"flag", FieldKind::Boolean, true, false},
      {"e_int", FieldKind::Integer, 2, 4},
      {"e_real", FieldKind::Float, 6.25, QVariant()},
      {"e_text", FieldKind::String, QStringLiteral("收入x"), QStringLiteral("x")},
      {"e_null", FieldKind::String, QVariant(), QVariant()},
      {"e_late", FieldKind::Float, QVariant(), 2.5},
  };
  ASSERT_EQ(q.RecordCount(), 2);
  const QVector<plat::db::FieldDef> fields = q.Data().Structure();
  // An ASSERT, since a longer field list would make the loop read past the end of cases.
  ASSERT_EQ(fields.size(), int(std::size(cases)));
  for (int i = 0; i < fields.size(); ++i) {
    const KindCase& c = cases[i];
    SCOPED_TRACE(c.column);
    EXPECT_EQ(fields[i].name, QLatin1String(c.column));
    EXPECT_EQ(fields[i].kind, c.kind);
    for (int row : {0, 1}) {
      const QVariant expected = row == 0 ? c.row1 : c.row2;
      const QVariant actual = q.Data().Value(row, i);
      EXPECT_EQ(actual.isValid(), expected.isValid()) << "row " << row;
      if (!expected.isValid()) continue;
      // QVariant equality converts between number types, so an int 7 equals a qint64 7. Only the
      // type id shows that the value has the kind's own type.
      EXPECT_EQ(actual.typeId(), expected.typeId()) << "row " << row;
      EXPECT_EQ(actual, expected) << "row " << row;
    }
  }
}

// ELSE 0 yields an integer and amt a real, so one column mixes both. A kind fixed by the first
// value alone would make expense an integer column when ordered by id, and 0.9 would be cut to 0.
TEST_F(QueryTest, ComputedAmountsKeepTheirFractionsWhicheverKindComesFirst) {
  // An income of 1000 and an expense of 0.9, in either order: the columns
  // "income" and "expense" meet a whole 0 first in one of the orders.
  Exec(QStringLiteral(
      "CREATE TABLE bill (id INTEGER PRIMARY KEY, kind INTEGER, amt REAL, cnt INTEGER);"
      "INSERT INTO bill VALUES (1, 0, 1000, 2), (2, 1, 0.9, 3), (3, 0, 350.5, 4), (4, 1, 456.78, 5);"));
  struct Case {
    const char* order;
    QVector<double> income, expense;
  };
  // The vectors follow the result's order, not the ids: under id DESC the rows are 4, 3, 2, 1, so
  // income reads 0, 350.5, 0, 1000.
  const Case cases[] = {
      {"id", {1000, 0, 350.5, 0}, {0, 0.9, 0, 456.78}},
      {"id DESC", {0, 350.5, 0, 1000}, {456.78, 0, 0.9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Query q(m_connection);
    q.SetSQL(
        QStringLiteral("SELECT CASE WHEN kind=0 THEN amt ELSE 0 END AS income,"
                       " CASE WHEN kind=1 THEN amt ELSE 0 END AS expense,"
                       " IFNULL(NULL, 0) + cnt AS n, CAST(amt AS INTEGER) AS whole FROM bill ORDER BY ") +
        QLatin1String(c.order));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 4);
    const QVector<plat::db::FieldDef> fields = q.Data().Structure();
    EXPECT_EQ(fields[0].kind, FieldKind::Float);
    EXPECT_EQ(fields[1].kind, FieldKind::Float);
    EXPECT_EQ(fields[2].kind, FieldKind::Integer) << "whole numbers stay whole";
    EXPECT_EQ(fields[3].kind, FieldKind::Integer);
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(q.Data().Value(row, 0).typeId(), QMetaType::Double) << "row " << row;
      EXPECT_EQ(q.Data().Value(row, 0).toDouble(), c.income[row]) << "row " << row;
      EXPECT_EQ(q.Data().Value(row, 1).typeId(), QMetaType::Double) << "row " << row;
      EXPECT_EQ(q.Data().Value(row, 1).toDouble(), c.expense[row]) << "row " << row;
    }
  }

  // A declared whole-number column holding a fraction is not cut either.
  Exec(QStringLiteral("INSERT INTO k (id, n) VALUES (3, 2.5)"));
  // SQLite keeps 2.5 as a real even in an INTEGER column, as the conversion would lose the
  // fraction. The whole column then turns Float, and 5000000000 in row 2 still reads exactly as a
  // double.
  Query q(m_connection);
  q.SetSQL(QStringLiteral("SELECT n FROM k ORDER BY id"));
  q.Open();
  EXPECT_EQ(q.Data().Structure()[0].kind, FieldKind::Float);
  EXPECT_EQ(q.Data().Value(2, 0).toDouble(), 2.5);
  EXPECT_EQ(q.Data().Value(1, 0).toDouble(), 5000000000.0);
}

// Sharing is tested by address: equal names must return the same character pointer. Ids 1 and 41,
// for example, both read 类别1 and must point at one buffer.
TEST_F(QueryTest, RepeatedTextsShareOneCopyAndEveryTextReadsExactly) {
  // 20,000 rows: a name out of 40 (repeats), a code per row (never repeats,
  // so its column stops being pooled), an empty text every seventh row.
  Exec(
      QStringLiteral("CREATE TABLE texts (id INTEGER PRIMARY KEY, name TEXT, code TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000)"
                     " INSERT INTO texts SELECT i, CASE WHEN i % 7 = 0 THEN '' ELSE '类别' || (i % 40) END, "
                     "printf('C%06d', i) FROM n"));
  Query q(m_connection);
  q.SetSQL(QStringLiteral("SELECT id, name, code FROM texts ORDER BY id"));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 20000);
  const plat::db::MemTable& rows = q.Data();
  QHash<QString, const QChar*> firstCopy;
  for (int row = 0; row < 20000; ++row) {
    const int id = row + 1;
    const QString name = rows.Value(row, 1).toString();
    const QString code = rows.Value(row, 2).toString();
    ASSERT_EQ(name, id % 7 == 0 ? QString() : QStringLiteral("类别") + QString::number(id % 40)) << id;
    ASSERT_EQ(code, QStringLiteral("C%1").arg(id, 6, 10, QLatin1Char('0'))) << id;
    if (name.isEmpty()) continue;
    // The first row with a name supplies its own address as the default; later rows get the stored
    // one back, so the insert rewrites the same value. The QString key shares the buffer and keeps
    // the address alive.
    const QChar* copy = firstCopy.value(name, name.constData());
    firstCopy.insert(name, copy);
    EXPECT_EQ(name.constData(), copy) << "row " << id << " holds its own copy of " << name.toStdString();
  }
  // Dropping every seventh id loses no name, since 7 and 40 have no common factor and each
  // remainder from 0 to 39 still occurs.
  EXPECT_EQ(firstCopy.size(), 40);
}

TEST_F(QueryTest, EmptyResultKeepsNamesAndKindsAndNoStatementOutlivesOpen) {
  Query q(m_connection);
  // GROUP BY matters here: without it an aggregate query returns one row even when WHERE matches
  // nothing.
  q.SetSQL(
      QStringLiteral("SELECT billdate, amt, count(*) AS c, max(name) AS m FROM k WHERE id < 0 GROUP BY id"));
  q.Open();
  EXPECT_TRUE(q.Data().Active());
  EXPECT_EQ(q.RecordCount(), 0);
  const QVector<plat::db::FieldDef> fields = q.Data().Structure();
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(fields[0].kind, FieldKind::Date);
  EXPECT_EQ(fields[1].kind, FieldKind::Float);
  EXPECT_EQ(fields[2].kind, FieldKind::String);  // no value to take the kind from
  EXPECT_EQ(fields[3].name, QStringLiteral("m"));
  // Asked with a null statement, sqlite3_next_stmt returns the connection's first prepared
  // statement, so null means that every one has been finalized.
  EXPECT_EQ(sqlite3_next_stmt(m_connection.Handle(), nullptr), nullptr);
}

TEST_F(QueryTest, BoundValuesReachTheEngineInTheStoredForms) {
  struct Case {
    QVariant value;
    const char* type;
    const char* text;
  };
  // The sum 0.1 + 0.2 is 0.30000000000000004 as a double, yet its text must read 0.3. QDate()
  // makes a valid QVariant around a null date, and it must reach the engine as NULL just like an
  // empty QVariant.
  const Case cases[] = {
      {QDate(2024, 3, 5), "text", "2024-03-05"},
      {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), "text", "2024-03-05 07:08:09"},
      {0.1 + 0.2, "real", "0.3"},
      {42, "integer", "42"},
      {qint64(1) << 40, "integer", "1099511627776"},
      {true, "integer", "1"},
      {QStringLiteral("它's"), "text", "它's"},
      {QVariant(), "null", "NULL"},
      {QDate(), "null", "NULL"},
  };
  Query q(m_connection);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parameter stands twice in the statement and is bound once; that one value has to fill
    // both places.
    q.SetSQL(QStringLiteral("SELECT typeof(:v), CAST(:v AS TEXT) AS t"));
    q.Bind(QStringLiteral(":v"), c.value);
    q.Open();
    EXPECT_EQ(q.Data().Value(0, 0).toString(), QLatin1String(c.type));
    // A NULL result is an invalid QVariant; it is spelled out as NULL so that it cannot pass for
    // an empty text.
    const QVariant text = q.Data().Value(0, 1);
    EXPECT_EQ(text.isValid() ? text.toString() : QStringLiteral("NULL"), QString::fromUtf8(c.text));
  }
}

TEST_F(QueryTest, PagingAndChangeCounts) {
  Query q(m_connection);
  // The table is emptied first so that the counts and ids below depend on this test's ten rows
  // alone.
  q.SetSQL(QStringLiteral("DELETE FROM t"));
  q.ExecSQL();
  for (int i = 1; i <= 10; ++i) {
    q.SetSQL(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"));
    q.Bind(1, i);
    q.Bind(2, i % 3);
    EXPECT_EQ(q.ExecSQL(), 1);
  }
  // v is i % 3, so it is 0 for 3, 6 and 9: three rows change.
  q.SetSQL(QStringLiteral("UPDATE t SET name = 'z' WHERE v = 0"));
  EXPECT_EQ(q.ExecSQL(), 3);
  // SQLite's change counter keeps the last INSERT, UPDATE or DELETE count through other
  // statements, so reading it blindly here could repeat the 3 of the UPDATE.
  q.SetSQL(QStringLiteral("CREATE TABLE scratch AS SELECT * FROM t"));
  EXPECT_EQ(q.ExecSQL(), 0);

  struct Case {
    int skip, max;
    QStringList ids;
  };
  // A max of -1 means no limit: skipping 8 of 10 rows leaves 9 and 10. Skipping past the end gives
  // an empty result, not an error.
  const Case cases[] = {{3, 4, {"4", "5", "6", "7"}}, {8, -1, {"9", "10"}}, {0, 2, {"1", "2"}}, {20, 5, {}}};
  for (const Case& c : cases) {
    // The trailing semicolon and newline are part of the test: paging must also work on a
    // statement that ends this way.
    q.SetSQL(QStringLiteral("SELECT id FROM scratch ORDER BY id ;\n"));
    q.SetPaging(c.skip, c.max);
    q.Open();
    QStringList ids;
    for (int r = 0; r < q.RecordCount(); ++r) ids << q.Data().Value(r, 0).toString();
    EXPECT_EQ(ids, c.ids) << c.skip << "/" << c.max;
  }
}

TEST_F(QueryTest, StatementErrorsLeaveTheDataClosed) {
  struct Case {
    const char* sql;
    int bindIndex;  // 0: none
    const char* message;
  };
  const Case cases[] = {
      {"SELECT nosuch FROM k", 0, "no such column: nosuch"},
      {"SELECT id FROM k WHERE id = ?", 0, "has no value"},
      {"SELECT id FROM k", 1, "out of range"},
      {"SELECT id FROM k; DELETE FROM k", 0, "one statement"},
      {"UPDATE k SET n = 1", 0, "returns no rows"},
  };
  Query q(m_connection);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // A good query is opened first so that there is data to close; otherwise the Active check
    // after the failure would hold without proving anything.
    q.SetSQL(QStringLiteral("SELECT 1"));
    q.Open();
    q.SetSQL(QString::fromUtf8(c.sql));
    // Bind stands outside the try block, so the out-of-range index must be reported by Open. An
    // exception from Bind itself would end the test.
    if (c.bindIndex) q.Bind(c.bindIndex, 1);
    try {
      q.Open();
      ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.what();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.sql))) << e.what();
    }
    EXPECT_FALSE(q.Data().Active());
  }
  // Two rows left shows that the DELETE after the semicolon never ran, and no row with n = 1 shows
  // the same for the UPDATE.
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*), sum(n = 1) FROM k")), QStringList{"2,0"});

  // A value its declared kind cannot hold fails the load as a conversion error.
  Exec(QStringLiteral("INSERT INTO k (id, billdate) VALUES (3, '13.03.2024')"));
  // Rows 1 and 2 would load, but one unreadable date fails the whole load and leaves no partial
  // data.
  q.SetSQL(QStringLiteral("SELECT billdate FROM k"));
  EXPECT_THROW(q.Open(), ConvertError);
  EXPECT_FALSE(q.Data().Active());
}

// A failing statement that carries a huge value is quoted with an excerpt of
// each long literal, so its message and error-log line stay short.
TEST_F(QueryTest, AFailingStatementWithAHugeValueIsQuotedShort) {
  // 1 << 20 is 1048576, the count the excerpt must state. The literal keeps its first 200
  // characters, while the short 'it''s' stays whole with its doubled quote.
  const QString huge(1 << 20, QLatin1Char('x'));
  Query q(m_connection);
  q.SetSQL(QStringLiteral("INSERT INTO nosuch(name, code) VALUES ('it''s', '") + huge + QStringLiteral("')"));
  try {
    q.ExecSQL();
    ADD_FAILURE() << "no error";
  } catch (const DbError& e) {
    EXPECT_LT(e.Message().size(), 1000);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("no such table: nosuch"))) << e.what();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("VALUES ('it''s', '") + huge.left(200) +
                                     QStringLiteral("…(共1048576字符)')")))
        << e.what();
  }
  // The doubled quote does not end the first literal, and the second is never closed; a short text
  // comes back unchanged all the same.
  EXPECT_EQ(plat::db::StatementExcerpt(QStringLiteral("SELECT 'a''b', 'c")),
            QStringLiteral("SELECT 'a''b', 'c"));
  // Without any literal the statement itself is cut, to 8000 characters plus a note that gives the
  // full length of 9000, not the number left out.
  EXPECT_EQ(plat::db::StatementExcerpt(QString(9000, QLatin1Char('s'))).size(),
            QStringLiteral("…(共9000字符)").size() + 8000);
}

}  // namespace
}  // namespace dbtest
