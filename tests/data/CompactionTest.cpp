/*
 * Runs CompactDataFile on an encrypted data file of a test installation and checks the file, its
 * neighbours temp.mdb and bak, the answer and the log afterwards. The fixture leaves free pages in
 * the log table and notes the row count of each table. A test then sets up its own situation, such
 * as an open connection, a failing rename or a leftover file, runs the compaction and compares the
 * counts again. Tests that touch the file directly close the pool first, because pooled
 * connections work on the same file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "DataFixture.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/fs/Files.h"
#include "support/PageSizeCopy.h"

namespace {

using data::CompactDataFile;
using data::CompactionOptions;
using data::kCompactDone;
using data::kCompactFailed;

class Compaction : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Rows written and half of them deleted again leave free pages behind.
    QStringList statements;
    // The 200 characters of filler per row make the table span many pages, so the delete below
    // frees whole pages and the file can shrink measurably.
    for (int i = 1; i <= 1500; ++i) {
      statements << QStringLiteral(
                        "insert into xt_log(logid,op_name,opdate,opcontent) values(%1,'管理员','2024-03-05 "
                        "09:00:00',"
                        "'%2')")
                        .arg(i)
                        .arg(QString(200, QLatin1Char('x')));
    }
    // Ids 501 to 1500 go, so 1000 of the 1500 rows are deleted and 500 stay. The view test counts
    // on exactly 500.
    statements << QStringLiteral("delete from xt_log where logid>500");
    ExecData(statements);
    // Taken after the delete. A test that adds a table has to take it again, or the new table's
    // entry makes ExpectDataIntact fail.
    m_before = Snapshot();
  }
  // Every table's name with its row count: what a compaction must keep.
  QStringList Snapshot() {
    QStringList counts;
    // SQLite's own tables, such as sqlite_stat1, are left out, so their coming or going is no
    // difference. The order by name lets two snapshots be compared entry by entry.
    for (const QString& table : DataRows(QStringLiteral("select name from sqlite_master where type='table' "
                                                        "and name not like 'sqlite%' order by name"))) {
      // An entry reads like "xt_log=500". The table name goes into the statement unquoted, so this
      // works only for names that need no quotes.
      counts << table + QLatin1Char('=') + DataRows(QStringLiteral("select count(*) from ") + table).value(0);
    }
    return counts;
  }
  bool Exists(const QString& name) const { return QFile::exists(AppPath(name)); }
  // Shared by the successful and the failed runs: either way the pool must be usable again, the
  // counts unchanged and neither work file left behind.
  void ExpectDataIntact() {
    EXPECT_TRUE(plat::db::ConnectionPool::instance().Active()) << "the pool is open again";
    EXPECT_EQ(Snapshot(), m_before);
    EXPECT_FALSE(Exists(QStringLiteral("bak")));
    EXPECT_FALSE(Exists(QStringLiteral("temp.mdb")));
  }
  // Renames as the file system does, failing the move from `failFrom` to `failTo`.
  // Every move is recorded.
  CompactionOptions FailingMove(const QString& failFrom, const QString& failTo) {
    CompactionOptions options;
    // The lambda keeps a pointer to the fixture, so the options must not outlive the test. Only
    // file names are recorded, which keeps the expected list free of the temporary folder's path.
    options.moveFile = [this, failFrom, failTo](const QString& from, const QString& to) {
      m_moves << QFileInfo(from).fileName() + QStringLiteral("->") + QFileInfo(to).fileName();
      // Both full paths must match, so one chosen move fails and a move in the other direction
      // would still go through and show up in m_moves.
      if (from == AppPath(failFrom) && to == AppPath(failTo)) return false;
      return QFile::rename(from, to);
    };
    return options;
  }
  QStringList m_before;
  QStringList m_moves;
};

TEST_F(Compaction, TheCompactedFileTakesTheDataFilesNameWithTheSameRowsAndPassword) {
  // The unnamed QFile creates an empty temp.mdb and closes it at the end of the statement.
  // Together with the bak below, both work names are taken before the run starts.
  ASSERT_TRUE(QFile(AppPath(QStringLiteral("temp.mdb"))).open(QIODevice::WriteOnly));
  QFile bak(AppPath(QStringLiteral("bak")));
  ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
  bak.write("left by an earlier run");
  bak.close();
  // The last close brings the write-ahead log into the file, so the size read next covers all the
  // rows.
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  const qint64 sizeBefore = QFileInfo(m_app->DataFile()).size();
  const QFile::Permissions permissions = QFile::permissions(m_app->DataFile());

  EXPECT_EQ(CompactDataFile(), kCompactDone);
  ExpectDataIntact();
  EXPECT_LT(QFileInfo(m_app->DataFile()).size(), sizeBefore);
  EXPECT_EQ(QFile::permissions(m_app->DataFile()), permissions);
  // The version stamp lives in the database header and not in a table, so copying rows alone would
  // lose it.
  EXPECT_EQ(DataRows(QStringLiteral("pragma user_version")), QStringList{"1"});
  // The file opens with the installation's password on a handle of its own.
  sqlite3* db = plat::db::OpenKeyedHandle(m_app->DataFile(), testsupport::FactoryPassword(),
                                          plat::db::OpenMode::ReadOnly);
  plat::db::CloseHandle(db);
}

// A data file of an earlier version (1 KiB pages) and one of this version
// alike come out with 4 KiB pages, every row and the version stamp.
TEST_F(Compaction, TheCompactedFileHasTheNewPageSizeWhateverTheSourceHad) {
  for (const int source : {plat::db::kLegacyPageSize, plat::db::kNewFilePageSize}) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(), source);
    // Confirms the starting point: if the rewrite had not taken effect, the pass for the old page
    // size would prove nothing.
    ASSERT_EQ(testsupport::FilePageSize(m_app->DataFile(), testsupport::FactoryPassword()), source);
    plat::db::ConnectionPool::instance().SetActive(true);
    EXPECT_EQ(Snapshot(), m_before) << "the rewritten file holds the same rows";

    EXPECT_EQ(CompactDataFile(), kCompactDone);
    ExpectDataIntact();
    EXPECT_EQ(DataRows(QStringLiteral("pragma user_version")), QStringList{"1"});
    EXPECT_EQ(DataRows(QStringLiteral("pragma cipher_page_size")),
              QStringList{QString::number(plat::db::kNewFilePageSize)});
    EXPECT_EQ(DataRows(QStringLiteral("pragma integrity_check")), QStringList{"ok"});
  }
}

// An upgrade script may leave a view or a trigger behind: both go over, and
// the trigger does not fire on the rows copied.
TEST_F(Compaction, ViewsAndTriggersGoOverWithoutFiringOnTheCopy) {
  ExecData({QStringLiteral("create table aa_probe (n integer)"),
            QStringLiteral("create view v_probe as select count(*) as n from xt_log"),
            QStringLiteral(
                "create trigger tr_probe after insert on xt_log begin insert into aa_probe values(1); end")});
  // aa_probe is a new table, so the snapshot from SetUp no longer fits.
  m_before = Snapshot();
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  ASSERT_EQ(CompactDataFile(), kCompactDone);
  ExpectDataIntact();
  EXPECT_EQ(
      DataRows(QStringLiteral("select type,name from sqlite_master where name in ('v_probe','tr_probe') "
                              "order by name")),
      (QStringList{"trigger,tr_probe", "view,v_probe"}));
  // Running the view, and not just finding its name, shows that it still resolves against the
  // copied table.
  EXPECT_EQ(DataRows(QStringLiteral("select n from v_probe")), QStringList{"500"});
  // A trigger active during the copy would add one row here for each log row inserted.
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from aa_probe")), QStringList{"0"});
}

TEST_F(Compaction, AConnectionStillOpenFailsTheRunWithTheDataIntact) {
  {
    // The inner scope ends the connection before ExpectDataIntact reads the data.
    plat::db::Connection busy(core::DbPoolName);
    busy.Open();
    CompactionOptions options;
    // This same thread holds the connection, so waiting could not help; zero makes the run give up
    // at once.
    options.waitForConnections = std::chrono::milliseconds(0);
    EXPECT_EQ(CompactDataFile(options),
              kCompactFailed + data::kCompactUntouched + QStringLiteral("数据文件正在使用中，请稍后再试！"));
  }
  ExpectDataIntact();
}

TEST_F(Compaction, AHandleOutsideThePoolFailsTheRunWithTheDataIntact) {
  // The pool does not know this handle, so closing the pool cannot end it, and the run meets the
  // file's lock instead of a busy connection.
  sqlite3* foreign = plat::db::OpenKeyedHandle(m_app->DataFile(), testsupport::FactoryPassword(),
                                               plat::db::OpenMode::ReadWrite);
  // Its lock is what stopped the run, and the answer says the book was busy.
  const QString answer = CompactDataFile();
  EXPECT_TRUE(answer.startsWith(kCompactFailed + data::kCompactUntouched + QStringLiteral("数据文件正忙")))
      << answer.toStdString();
  plat::db::CloseHandle(foreign);
  ExpectDataIntact();
}

TEST_F(Compaction, AFailedMoveLeavesTheDataFileAsItWasAndIsLogged) {
  const QString data = testsupport::DataFileName();
  const QByteArray before = plat::fs::ReadWholeFile(m_app->DataFile());
  // The answer is the bare failure text, without kCompactUntouched or a cause; the cause is looked
  // for in the log below.
  EXPECT_EQ(CompactDataFile(FailingMove(QStringLiteral("temp.mdb"), data)), kCompactFailed);
  // The whole list is compared, so setting the data file aside as bak, or moving it back, would
  // appear as an extra entry.
  EXPECT_EQ(m_moves, QStringList{"temp.mdb->" + data}) << "one rename, and the data file never moved";
  ExpectDataIntact();
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[CompactDataFile_10000]"))) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("cannot move"))) << log[0].toStdString();
}

TEST_F(Compaction, AnEmptyDataFileIsRefusedAndLeftAsItIs) {
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  plat::fs::WriteWholeFile(m_app->DataFile(), QByteArray());
  const QString said = CompactDataFile();
  EXPECT_TRUE(said.startsWith(kCompactFailed + data::kCompactUntouched + QStringLiteral("数据文件已损坏：")))
      << said.toStdString();
  // SQLite accepts a file of zero bytes as a new, empty database, so a run that simply opened and
  // copied it could report success with no tables. The size must still be 0.
  EXPECT_EQ(QFileInfo(m_app->DataFile()).size(), 0);
  EXPECT_FALSE(Exists(QStringLiteral("temp.mdb")));
  EXPECT_FALSE(Exists(QStringLiteral("bak")));
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries()[0].contains(QStringLiteral("file is empty"))) << LogEntries()[0].toStdString();
}

TEST_F(Compaction, ASetAsideFileThatIsTheOnlyCopyIsNeverDeleted) {
  // An earlier run stopped between its two moves.
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  // Now no file has the data file's name and bak holds the only rows. In the first test bak was a
  // leftover beside a good data file and had to go; here clearing it first would lose the book.
  ASSERT_TRUE(QFile::rename(m_app->DataFile(), AppPath(QStringLiteral("bak"))));
  EXPECT_EQ(CompactDataFile(), kCompactDone);
  ExpectDataIntact();
}

}  // namespace
