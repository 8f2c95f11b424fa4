// A lost write leaves a page of a table or an index as it was some saves
// earlier: the page decrypts and walks as sound. Comparing every index with
// its table tells it, and tells rows the table lost from damage of an index
// alone, as the engine's own full check would find it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "DbFixture.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexComparison.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "support/SavePages.h"
#include "support/StalePage.h"

namespace dbtest {
namespace {

// Two bills, each value kind the columns can hold (a whole real, a real, a
// text, a blob, NULL), so a sound book is seen as sound whatever it holds.
const QString kBillsBook = QStringLiteral(
    "CREATE TABLE bill(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, code TEXT, amt REAL, memo BLOB);"
    "CREATE INDEX ix_bill_kind_code ON bill(kind, code);"
    "CREATE INDEX ix_bill_amt ON bill(amt COLLATE BINARY, memo);"
    "CREATE INDEX ix_bill_code ON bill(code, kind);"
    "CREATE TABLE note(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;"
    "CREATE INDEX ix_note_v ON note(v);"
    "INSERT INTO note VALUES('a','1');"
    "INSERT INTO bill VALUES(1,0,'SR-1',5.0,x'00ff'),(2,1,NULL,12.35,NULL);"
    "CREATE TABLE dept(id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE INDEX ix_dept_name ON dept(name);"
    "INSERT INTO dept VALUES(1,'一部'),(2,'二部');");

struct StaleCase {
  const char* what;
  const char* page;           // the page put back as it was before `later`
  const char* later;          // the saves after the older copy was taken
  qint64 lostRows;            // rows the indexes list that the table lost
  int disagreeing;            // indexes that do not agree with their table
  qint64 changedRows = 0;     // rows the table, the stale side, holds otherwise than its indexes list
  int declarationFaults = 0;  // indexes whose entries break their declared order or uniqueness
  qint64 doubtfulRows = 0;    // rows where the table and one index differ and nothing shows the stale side
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.what; }

class IndexAgreementTest : public ::testing::TestWithParam<StaleCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("book.db"));
    CreateKeyedFile(m_path, kPassword, kBillsBook);
  }

  // The book with `page` put back as it was before the statements `later`.
  void MakeStale(const char* page, const char* later) {
    const QString older = m_dir.filePath(QStringLiteral("older.db"));
    ASSERT_TRUE(QFile::copy(m_path, older));
    CreateKeyedFile(m_path, kPassword, QString::fromUtf8(later));
    if (*page) testsupport::PutBackRootPage(m_path, older, kPassword, QString::fromUtf8(page));
  }

  plat::db::IndexAgreement Compare(const std::function<bool()>& stop = {}) {
    const plat::db::UniqueHandle db(
        plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadOnly));
    return plat::db::CompareIndexesWithTables(db.get(), true, stop);
  }

  QStringList EngineVerdict() {
    const plat::db::UniqueHandle db(
        plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadOnly));
    return RawRows(db.get(), QStringLiteral("PRAGMA integrity_check"));
  }

  QTemporaryDir m_dir;
  QString m_path;
};

// A definition other than the one the index's entries were built by: the
// engine reads the definition, the entries stay as they were.
#define CRAFTED_DEFINITION(sql)        \
  "PRAGMA writable_schema=ON;"         \
  "UPDATE sqlite_master SET sql='" sql \
  "' WHERE name='ix_bill_kind_code';"  \
  "PRAGMA writable_schema=OFF;"

// 10 bills of one kind and 6 of the other, saved after the older copy.
constexpr const char* kSixteenBills =
    "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i+1 FROM n WHERE i<18) "
    "INSERT INTO bill SELECT i, i > 12, 'SR-' || i, i * 1.5, NULL FROM n;";

TEST_P(IndexAgreementTest, FindsWhatTheEnginesFullCheckFindsAndTellsLostRowsApart) {
  const StaleCase& c = GetParam();
  MakeStale(c.page, c.later);
  const plat::db::IndexAgreement found = Compare();

  EXPECT_EQ(found.LostRowCount(), c.lostRows) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(found.disagreeing.size(), c.disagreeing) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(found.ChangedRowCount(), c.changedRows) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(found.declarationFaults.size(), c.declarationFaults) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(found.DoubtfulRowCount(), c.doubtfulRows) << found.Lines().join('\n').toStdString();
  // Shared among handles of their own, the reads of a file at rest find the same.
  const plat::db::IndexAgreement shared = plat::db::CompareIndexesOfFile(
      [this] {
        return plat::db::UniqueHandle(
            plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadOnly));
      },
      3);
  EXPECT_EQ(shared.Lines(), found.Lines());
  EXPECT_EQ(shared.ChangedRowCount(), found.ChangedRowCount());
  EXPECT_EQ(shared.DoubtfulRowCount(), found.DoubtfulRowCount());
  // Exactly where the engine's own full check finds fault, the comparison does.
  const bool sound = EngineVerdict() == QStringList{QStringLiteral("ok")};
  EXPECT_EQ(found.Agrees(), sound) << EngineVerdict().join('\n').toStdString();

  // The file check of every kind of use (backup, restore) refuses it as damaged.
  try {
    plat::db::CheckDatabaseFile(m_path, kPassword, {QStringLiteral("bill")}, plat::db::CheckDepth::Integrity);
    EXPECT_TRUE(sound);
  } catch (const plat::DbError& e) {
    EXPECT_FALSE(sound) << e.Message().toStdString();
    EXPECT_TRUE(plat::db::IsDamagedFileError(e)) << e.Message().toStdString();
    if (c.lostRows > 0) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("table bill lacks %1 rows").arg(c.lostRows)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    LostWrites, IndexAgreementTest,
    ::testing::Values(
        StaleCase{"sound after more saves", "", kSixteenBills, 0, 0},
        // The table's page as it was: its indexes list 16 bills it no longer reaches.
        StaleCase{"table page stale, bills lost", "bill", kSixteenBills, 16, 3},
        // An index's page as it was: every bill is still in the table, and
        // the two other indexes list each: the index is the stale side.
        StaleCase{"index page stale", "ix_bill_kind_code", kSixteenBills, 0, 1},
        // The table's page as it was before two amounts changed: as many
        // entries as rows, the values differ; no row is lost. The one index
        // that covers the amounts differs alone, as it would had its own
        // page been put back: nothing shows which side is stale.
        StaleCase{"table page stale, values changed", "bill", "UPDATE bill SET amt = amt + 1", 0, 1, 0, 0, 2},
        StaleCase{"index page stale, values changed", "ix_bill_amt", "UPDATE bill SET amt = amt + 1", 0, 1, 0,
                  0, 2},
        // A table with one index: whichever page is stale, the same picture.
        StaleCase{"one index's table page stale after a delete", "dept", "DELETE FROM dept WHERE id=2", 0, 1,
                  0, 0, 1},
        StaleCase{"one index's table page stale after an insert", "dept", "INSERT INTO dept VALUES(3,'三部')",
                  0, 1, 0, 0, 1},
        StaleCase{"the one index's page stale after an insert", "ix_dept_name",
                  "INSERT INTO dept VALUES(3,'三部')", 0, 1, 0, 0, 1},
        // A page the book's later saves left alone.
        StaleCase{"stale page that was not changed since", "ix_bill_amt",
                  "UPDATE bill SET code = 'X' WHERE id=2", 0, 0},
        // The table's page as it was before a bill was re-priced and another
        // deleted: no rowid an index lists is lost, yet every index differs
        // from the table at the deleted bill: the table is the stale side
        // there. The price, which one index alone covers, is in doubt.
        StaleCase{"table page stale after edits and a delete", "bill",
                  "UPDATE bill SET amt = 999.99 WHERE id=1; DELETE FROM bill WHERE id=2", 0, 3, 1, 0, 1},
        // An index's page as it was before a bill was deleted: it lists the
        // bill, the other two agree with the table. The index is stale.
        StaleCase{"index page stale after a delete", "ix_bill_kind_code", "DELETE FROM bill WHERE id=2", 0,
                  1},
        // Definitions the entries were not built by: a look-up through the
        // index misses rows, though it lists every row of its table.
        StaleCase{"declared descending over ascending entries", "",
                  CRAFTED_DEFINITION("CREATE INDEX ix_bill_kind_code ON bill(kind DESC, code)"), 0, 0, 0, 1},
        StaleCase{"declared unique over equal keys", "",
                  "INSERT INTO bill VALUES(3,0,'SR-1',7.5,NULL);" CRAFTED_DEFINITION(
                      "CREATE UNIQUE INDEX ix_bill_kind_code ON bill(kind, code)"),
                  0, 0, 0, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// What the indexes hold of a lost bill (its kind among them) is kept, so the
// operator can be told which bills went.
TEST_F(IndexAgreementTest, LostRowsCarryWhatTheIndexesHoldOfThem) {
  MakeStale("bill", kSixteenBills);
  const plat::db::IndexAgreement found = Compare();
  ASSERT_EQ(found.lost.size(), 1);
  EXPECT_EQ(found.lost[0].table, QStringLiteral("bill"));
  ASSERT_EQ(found.lost[0].rows.size(), 16);
  int secondKind = 0;
  for (int i = 0; i < 16; ++i) {
    const plat::db::MissingRow& row = found.lost[0].rows[i];
    EXPECT_EQ(row.rowid, i + 3);
    EXPECT_EQ(row.values.value(QStringLiteral("code")).toString(), QStringLiteral("SR-%1").arg(i + 3));
    EXPECT_DOUBLE_EQ(row.values.value(QStringLiteral("amt")).toDouble(), (i + 3) * 1.5);
    secondKind += row.values.value(QStringLiteral("kind")).toInt();
  }
  EXPECT_EQ(secondKind, 6);
  const QString lines = found.Lines().join('\n');
  EXPECT_TRUE(lines.contains(QStringLiteral("table bill lacks 16 rows listed in its indexes: rowid 3, 4, 5")))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("in index ix_bill_amt"))) << lines.toStdString();
}

// A bill's code changed, and the table's page and that of one of the two
// indexes over codes lost together: the lost index agrees with the stale
// table, the current one differs alone. A lost page of that index alone
// leaves the same picture: the row is in doubt, never the other index's
// damage.
TEST_F(IndexAgreementTest, ATablePageLostWithAnIndexPageThatAgreesWithItLeavesTheRowInDoubt) {
  const QString older = m_dir.filePath(QStringLiteral("older.db"));
  ASSERT_TRUE(QFile::copy(m_path, older));
  CreateKeyedFile(m_path, kPassword, QStringLiteral("UPDATE bill SET code='SR-9' WHERE id=1"));
  testsupport::PutBackRootPage(m_path, older, kPassword, QStringLiteral("bill"));
  testsupport::PutBackRootPage(m_path, older, kPassword, QStringLiteral("ix_bill_code"));

  const plat::db::IndexAgreement found = Compare();
  EXPECT_EQ(found.ChangedRowCount(), 0) << found.Lines().join('\n').toStdString();
  ASSERT_EQ(found.doubtful.size(), 1) << found.Lines().join('\n').toStdString();
  ASSERT_EQ(found.doubtful[0].rows.size(), 1);
  const plat::db::ChangedRow& row = found.doubtful[0].rows[0];
  EXPECT_EQ(row.rowid, 1);
  EXPECT_EQ(row.held.value(QStringLiteral("code")).toString(), QStringLiteral("SR-1"));
  EXPECT_EQ(row.listed.value(QStringLiteral("code")).toString(), QStringLiteral("SR-9"));
}

// Past the rows kept to be told every row is still judged: an index whose
// root lost its cells (25,000 rows missing from it, which the two other
// indexes list: its own damage) beside the table's leaf of row 24,000 put
// back as it was before its amount changed (one index alone covers it). The
// row is in doubt, and no row is taken for the table's stale side.
TEST_F(IndexAgreementTest, PastTheRowsKeptEveryRowIsJudgedOnItsOwn) {
  CreateKeyedFile(
      m_path, kPassword,
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i+1 FROM n WHERE i<25000) "
                     "INSERT INTO bill SELECT i, i % 2, 'SR-' || i, i, NULL FROM n;"));
  const QString older = m_dir.filePath(QStringLiteral("older.db"));
  ASSERT_TRUE(QFile::copy(m_path, older));
  CreateKeyedFile(m_path, kPassword, QStringLiteral("UPDATE bill SET amt=0.5 WHERE id=24000"));
  QVector<qint64> leaf;
  for (const testsupport::MappedPage& page : testsupport::PagesChangedSince(m_path, older, kPassword)) {
    if (page.owner == QLatin1String("bill") && page.kind == testsupport::PageKind::TableLeaf)
      leaf << page.number;
  }
  ASSERT_EQ(leaf.size(), 1);
  testsupport::PutBackPages(m_path, older, kPassword, leaf);
  testsupport::EmptyIndexRoot(m_path, kPassword, QStringLiteral("ix_bill_code"));

  const plat::db::IndexAgreement found = Compare();
  EXPECT_EQ(found.ChangedRowCount(), 0) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(found.LostRowCount(), 0);
  ASSERT_EQ(found.doubtful.size(), 1) << found.Lines().join('\n').toStdString();
  ASSERT_EQ(found.doubtful[0].rows.size(), 1);
  EXPECT_EQ(found.doubtful[0].rows[0].rowid, 24000);
  EXPECT_DOUBLE_EQ(found.doubtful[0].rows[0].held.value(QStringLiteral("amt")).toDouble(), 24000.0);
  EXPECT_DOUBLE_EQ(found.doubtful[0].rows[0].listed.value(QStringLiteral("amt")).toDouble(), 0.5);
}

// The check after the login compares a book the operator saves into: a save
// committed between the read of a table and that of its indexes is no damage.
TEST_F(IndexAgreementTest, ASaveDuringTheComparisonIsNoDisagreement) {
  CreateKeyedFile(m_path, kPassword,
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i+1 FROM n WHERE i<9000) "
                                 "INSERT INTO bill SELECT i, i % 2, 'SR-' || i, i, NULL FROM n;"));
  const plat::db::UniqueHandle writer(
      plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadWrite));
  int saves = 0;
  const plat::db::IndexAgreement found = Compare([&] {
    if (saves++ == 0) {
      plat::db::ExecDirect(writer.get(),
                           "INSERT INTO bill VALUES(9001,0,'SR-9001',1,NULL),(9002,1,'SR-9002',2,NULL)");
    }
    return false;
  });
  EXPECT_GT(saves, 0) << "the save came while the table was read";
  EXPECT_TRUE(found.Agrees()) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(RawRows(writer.get(), QStringLiteral("SELECT count(*) FROM bill")),
            QStringList{QStringLiteral("9002")});
}

// The order the engine keeps is the one the check measures against: numbers
// of both kinds side by side, text under each collation of the engine's own
// (NOCASE folds ASCII letters only: "_" sorts between "Z" and "a" in BINARY,
// before "a" in NOCASE), blobs, NULLs repeated under UNIQUE, descending
// columns. A sound book with such indexes is sound.
TEST_F(IndexAgreementTest, IndexesKeepingTheirDeclaredOrderAgree) {
  CreateKeyedFile(
      m_path, kPassword,
      QStringLiteral("CREATE TABLE mixed(id INTEGER PRIMARY KEY, n, t TEXT COLLATE NOCASE, r TEXT COLLATE "
                     "RTRIM, b BLOB);"
                     "CREATE INDEX ix_mixed_n ON mixed(n DESC, t);"
                     "CREATE INDEX ix_mixed_t ON mixed(t, n DESC);"
                     "CREATE INDEX ix_mixed_tb ON mixed(t COLLATE BINARY);"
                     "CREATE INDEX ix_mixed_r ON mixed(r DESC);"
                     "CREATE UNIQUE INDEX ix_mixed_b ON mixed(b);"
                     "CREATE UNIQUE INDEX ix_mixed_id_t ON mixed(id DESC, t);"
                     "INSERT INTO mixed(n,t,r,b) VALUES"
                     "(1,'a','x',x'00'),(1.5,'A','x ',NULL),(2,'_','x  ',NULL),(2.0,'Z','y',x'0001'),"
                     "(-1,'b','',x'ff'),(9223372036854775807,'B',' ',NULL),(9.2e18,'ab','a b',x''),"
                     "(NULL,NULL,NULL,x'01'),('7','é','É',x'02'),(x'00','Ab','z ',x'03'),"
                     "(-0.5,'aB','x',x'04'),(1,'a','X',x'05');"));
  const plat::db::IndexAgreement found = Compare();
  EXPECT_TRUE(found.Agrees()) << found.Lines().join('\n').toStdString();
  EXPECT_EQ(EngineVerdict(), QStringList{QStringLiteral("ok")});
}

TEST_F(IndexAgreementTest, AStopRequestEndsTheComparisonAsInterrupted) {
  CreateKeyedFile(m_path, kPassword,
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i+1 FROM n WHERE i<9000) "
                                 "INSERT INTO bill SELECT i, i % 2, 'SR-' || i, i, NULL FROM n;"));
  try {
    Compare([] { return true; });
    ADD_FAILURE() << "the comparison ran to its end";
  } catch (const plat::DbError& e) {
    EXPECT_EQ(e.EngineCode() & 0xff, SQLITE_INTERRUPT);
    EXPECT_TRUE(plat::db::CheckStoppedOutsideFile(e.EngineCode()));
  }
}

}  // namespace
}  // namespace dbtest
