// A snapshot is a complete keyed copy of the committed state, taken while
// other connections write and read: a file of its own (journal mode DELETE,
// no log beside it) holding whole saves only, and the writers only wait.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/BookHolders.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeptDescriptors.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Snapshot.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"
#include "support/StoppingThread.h"

namespace dbtest {
namespace {

using plat::DbError;
using plat::db::Connection;
using plat::db::Query;
using plat::db::SnapshotDatabase;
using plat::db::SnapshotFacts;

constexpr int kRowsPerSave = 10;

class SnapshotTest : public DbTest {
 protected:
  // The copy as a read-only definition: its rows, and the state of the file.
  void ExpectSelfContainedCopy(const QString& dest) {
    EXPECT_NE(FileBytes(dest).left(16), QByteArray("SQLite format 3\0", 16)) << "the copy is encrypted";
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral("-shm")));
    Connection c(Register(dest, true));
    EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("PRAGMA journal_mode")), QStringList{"delete"});
    EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
  }
  int CopyRows(const QString& dest) {
    Connection c(Register(dest, true));
    return RawRows(c.Handle(), QStringLiteral("SELECT count(*) FROM t")).value(0).toInt();
  }
};

TEST_F(SnapshotTest, CopyHoldsEveryWholeSaveWhileAnotherThreadSaves) {
  Exec(QStringLiteral("CREATE INDEX t_v ON t (v); INSERT INTO xt_tablekey VALUES ('ss_sale', 2)"));
  const QString dest = FilePath(QStringLiteral("snap.bak"));
  QFile old(dest);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older file at the destination");
  old.close();

  std::atomic<bool> stop{false};
  std::atomic<int> saved{0};
  std::atomic<int> failed{0};
  testsupport::StoppingThread writer(stop, [&] {
    for (int save = 0; !stop; ++save) {
      try {
        Connection connection(m_def);
        plat::db::TransactionGuard transaction(connection);
        Query insert(connection);
        insert.SetSQL(QStringLiteral("INSERT INTO t (v, name) VALUES (%1, hex(randomblob(300)))").arg(save));
        for (int i = 0; i < kRowsPerSave; ++i) insert.ExecSQL();
        transaction.Commit();
        ++saved;
      } catch (const std::exception&) {
        ++failed;
      }
      QThread::msleep(2);  // an operator's saves, not a lock held for good
    }
  });
  int previous = 0;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    while (saved < 20 * (i + 1) && failed == 0) QThread::msleep(1);
    const SnapshotFacts facts = SnapshotDatabase(m_def, dest);
    EXPECT_LE(facts.bytes, QFile(dest).size());
    EXPECT_GT(facts.lockHeldMs, 0);
    ExpectSelfContainedCopy(dest);
    const int rows = CopyRows(dest);
    EXPECT_EQ(rows % kRowsPerSave, 0) << "a snapshot holds whole saves only";
    EXPECT_GT(rows, previous);
    previous = rows;
  }
  writer.Join();
  EXPECT_EQ(failed, 0) << "a save during a snapshot waits, it does not fail";
  Connection c(Register(dest, true));
  EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT * FROM xt_tablekey")), QStringList{"ss_sale,2"});
  EXPECT_EQ(RawRows(c.Handle(),
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 't_v'")),
            QStringList{"t_v"});
}

// The pages are copied as they are: the snapshot of a file of either page
// size has the source's size and opens with the password.
TEST_F(SnapshotTest, CopyKeepsThePageSizeOfItsSource) {
  for (const int pageSize : {plat::db::kLegacyPageSize, plat::db::kNewFilePageSize}) {
    SCOPED_TRACE(pageSize);
    const QString source = FilePath(QStringLiteral("source%1.db").arg(pageSize));
    CreateKeyedFile(source, kPassword,
                    QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                                   "INSERT INTO t VALUES (1, '甲'), (2, '乙')"),
                    pageSize);
    const QString dest = FilePath(QStringLiteral("snap%1.bak").arg(pageSize));
    SnapshotDatabase(Register(source), dest);
    Connection c(Register(dest, true));
    EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT id, name FROM t ORDER BY id")),
              (QStringList{"1,甲", "2,乙"}));
    EXPECT_EQ(plat::db::CipherPageSize(c.Handle()), pageSize);
  }
}

// A reader that keeps an old view stops the checkpoint short: the saves after
// that view are still only in the log, and the copy must hold them too.
TEST_F(SnapshotTest, SavesThatAReaderKeepsInTheLogAreInTheCopy) {
  Exec(QStringLiteral("INSERT INTO t VALUES (1, 10, '甲'), (2, 20, '乙')"));
  Connection reader(m_def);
  plat::db::ExecDirect(reader.Handle(), "BEGIN");
  ASSERT_EQ(RawRows(reader.Handle(), QStringLiteral("SELECT count(*) FROM t")), QStringList{"2"});
  Exec(QStringLiteral("INSERT INTO t VALUES (3, 30, '丙')"));
  Exec(QStringLiteral("UPDATE t SET v = 11 WHERE id = 1"));

  const QString dest = FilePath(QStringLiteral("snap.bak"));
  const SnapshotFacts facts = SnapshotDatabase(m_def, dest);
  plat::db::ExecDirect(reader.Handle(), "COMMIT");

  EXPECT_TRUE(facts.logCopied);
  ExpectSelfContainedCopy(dest);
  Connection c(Register(dest, true));
  EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT id, v, name FROM t ORDER BY id")),
            (QStringList{"1,11,甲", "2,20,乙", "3,30,丙"}));

  // Without the reader the log is in the file before the copy is taken.
  const SnapshotFacts plain = SnapshotDatabase(m_def, dest);
  EXPECT_FALSE(plain.logCopied);
  ExpectSelfContainedCopy(dest);
  EXPECT_EQ(CopyRows(dest), 3);
}

// A reader told of the copy before it is made may follow it on another
// thread (the backup streams it into its archive): the bytes it finds in
// place beyond the first 64 KiB are the final copy's. With a log to apply
// nothing is announced.
TEST_F(SnapshotTest, ACopyAnnouncedBeforeItIsMadeCanBeFollowed) {
  Exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                     "INSERT INTO t (v, name) SELECT i, hex(randomblob(200)) FROM n"));
  const QString dest = FilePath(QStringLiteral("snap.bak"));
  QByteArray seen;
  qint64 announced = -1;
  std::jthread follower;  // joined however the case ends
  const SnapshotFacts facts =
      SnapshotDatabase(m_def, dest, [&](qint64 size, std::shared_ptr<const std::atomic<qint64>> inPlace) {
        announced = size;
        follower = std::jthread([&seen, &dest, size, inPlace] {
          while (inPlace->load() >= 0 && inPlace->load() < size) QThread::usleep(100);
          seen = FileBytes(dest);
        });
      });
  follower.join();
  EXPECT_TRUE(facts.announced);
  const QByteArray copy = FileBytes(dest);
  EXPECT_EQ(announced, copy.size());
  ASSERT_EQ(seen.size(), copy.size());
  const int largestPage = 65536;
  ASSERT_GT(copy.size(), 4 * largestPage);
  EXPECT_EQ(seen.mid(largestPage), copy.mid(largestPage));
  ExpectSelfContainedCopy(dest);

  Connection reader(m_def);
  plat::db::ExecDirect(reader.Handle(), "BEGIN");
  RawRows(reader.Handle(), QStringLiteral("SELECT count(*) FROM t"));
  Exec(QStringLiteral("UPDATE t SET v = v + 1"));
  bool called = false;
  const SnapshotFacts withLog = SnapshotDatabase(
      m_def, dest, [&](qint64, std::shared_ptr<const std::atomic<qint64>>) { called = true; });
  plat::db::ExecDirect(reader.Handle(), "COMMIT");
  EXPECT_TRUE(withLog.logCopied);
  EXPECT_FALSE(called);
  EXPECT_FALSE(withLog.announced);
  ExpectSelfContainedCopy(dest);
}

// The write lock is held only while the last frames are checkpointed: the
// file is copied while writers commit, and a checkpoint meanwhile writes none
// of their pages into the file. The copy holds the book as it was when the
// lock was let go; the saves made during the copy are in the book only.
TEST_F(SnapshotTest, WritersCommitWhileTheFileIsCopiedAndStayOutOfTheCopy) {
  Exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                     "INSERT INTO t (v, name) SELECT i, hex(randomblob(200)) FROM n"));
  const QString sumBefore = Rows(QStringLiteral("SELECT sum(v) FROM t")).value(0);
  const QString dest = FilePath(QStringLiteral("snap.bak"));
  // Another program's handle: it knows nothing of this process's writer gate
  // and gives up on the lock after a moment.
  sqlite3* other = plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadWrite);
  sqlite3_busy_timeout(other, 200);
  int duringCopy = -1;
  const SnapshotFacts facts =
      SnapshotDatabase(m_def, dest, [&](qint64, std::shared_ptr<const std::atomic<qint64>>) {
        duringCopy =
            sqlite3_exec(other, "UPDATE t SET v = v + 100000; INSERT INTO t (v, name) VALUES (7, 'x')",
                         nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      });
  plat::db::CloseHandle(other);
  EXPECT_EQ(duringCopy, SQLITE_OK) << "a writer does not wait for the copy";
  EXPECT_TRUE(facts.announced);
  ExpectSelfContainedCopy(dest);
  {
    Connection c(Register(dest, true));
    EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT count(*), sum(v) FROM t")),
              QStringList{QStringLiteral("3000,") + sumBefore});
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"3001"});
}

// With a reader keeping frames in the log, the log is copied under the write
// lock and the file after it, while writers commit and a checkpoint (once
// that reader is done) writes frames into the file: the copy holds the book
// as it was when the lock was let go.
TEST_F(SnapshotTest, WithALogCopiedWritersCommitWhileTheFileIsCopied) {
  Exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                     "INSERT INTO t (v, name) SELECT i, hex(randomblob(200)) FROM n"));
  // The log then holds two pages or three: the copy cannot owe its pages to it.
  ASSERT_EQ(Rows(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).value(0).left(2), QStringLiteral("0,"));
  Connection reader(m_def);
  plat::db::ExecDirect(reader.Handle(), "BEGIN");
  ASSERT_EQ(RawRows(reader.Handle(), QStringLiteral("SELECT count(*) FROM t")), QStringList{"3000"});
  Exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = 1; INSERT INTO t (v, name) VALUES (5, 'y')"));
  const QString atSnapshot = Rows(QStringLiteral("SELECT count(*), sum(v) FROM t")).value(0);

  sqlite3* other = plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadWrite);
  sqlite3_busy_timeout(other, 200);
  int duringCopy = -1;
  const auto previous = plat::db::SetCopyingHook([&] {
    duringCopy = sqlite3_exec(other, "UPDATE t SET v = v + 100000; INSERT INTO t (v, name) VALUES (7, 'x')",
                              nullptr, nullptr, nullptr);
    plat::db::ExecDirect(reader.Handle(), "COMMIT");
    sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  });
  const QString dest = FilePath(QStringLiteral("snap.bak"));
  const SnapshotFacts facts = SnapshotDatabase(m_def, dest);
  plat::db::SetCopyingHook(previous);
  plat::db::CloseHandle(other);

  EXPECT_TRUE(facts.logCopied);
  EXPECT_EQ(duringCopy, SQLITE_OK) << "a writer does not wait for the copy";
  ExpectSelfContainedCopy(dest);
  {
    Connection c(Register(dest, true));
    EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT count(*), sum(v) FROM t")), QStringList{atSnapshot});
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"3002"});
}

// Whether another process could take the lock that a program holds while it
// has the book open (the shared range of the engine's lock bytes): a program
// that closing (e.g. a read-only query tool) takes it to remove the log and
// its index. Asked from a forked child, which only calls fcntl.
bool AnotherProcessIsShutOut(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(name.constData(), O_RDWR);
    if (fd < 0) _exit(3);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000 + 2;  // the engine's shared byte range
    probe.l_len = 510;
    if (::fcntl(fd, F_GETLK, &probe) != 0) _exit(4);
    _exit(probe.l_type == F_UNLCK ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Closing any descriptor of a file drops every POSIX lock the process holds
// on it: a snapshot that opened and closed its own would let another program
// remove the log under the program's open connections.
TEST_F(SnapshotTest, TheProgramKeepsItsLocksOnTheBookThroughASnapshot) {
  Exec(QStringLiteral("INSERT INTO t VALUES (1, 10, '甲')"));
  Connection open(m_def);
  ASSERT_EQ(RawRows(open.Handle(), QStringLiteral("SELECT count(*) FROM t")), QStringList{"1"});
  ASSERT_TRUE(AnotherProcessIsShutOut(m_path));

  const QString dest = FilePath(QStringLiteral("snap.bak"));
  SnapshotDatabase(m_def, dest);
  EXPECT_TRUE(AnotherProcessIsShutOut(m_path)) << "after a plain copy";

  // With a reader keeping frames in the log, the log is copied too.
  Connection reader(m_def);
  plat::db::ExecDirect(reader.Handle(), "BEGIN");
  RawRows(reader.Handle(), QStringLiteral("SELECT count(*) FROM t"));
  Exec(QStringLiteral("UPDATE t SET v = 11"));
  const SnapshotFacts withLog = SnapshotDatabase(m_def, dest);
  plat::db::ExecDirect(reader.Handle(), "COMMIT");
  EXPECT_TRUE(withLog.logCopied);
  EXPECT_TRUE(AnotherProcessIsShutOut(m_path)) << "after a copy with the log";
  Connection c(Register(dest, true));
  EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT v FROM t")), QStringList{"11"});

  // Asking whether another program holds the book keeps them too.
  EXPECT_EQ(plat::db::OtherProcessHolding(m_path), 0);
  EXPECT_TRUE(AnotherProcessIsShutOut(m_path)) << "after the probe for another program";
}

// Writers that save back to back, each asking for the lock again the moment
// it let go: the snapshot's turn comes all the same, and they only wait.
TEST_F(SnapshotTest, ASnapshotGetsItsTurnWhileWritersSaveBackToBack) {
  std::atomic<bool> stop{false};
  std::atomic<int> saved{0};
  std::atomic<int> failed{0};
  std::vector<std::unique_ptr<testsupport::StoppingThread>> writers;
  for (int w = 0; w < 3; ++w) {
    writers.push_back(std::make_unique<testsupport::StoppingThread>(stop, [&, w] {
      while (!stop) {
        try {
          Connection connection(m_def);
          plat::db::TransactionGuard transaction(connection);
          Query insert(connection);
          insert.SetSQL(QStringLiteral("INSERT INTO t (v, name) VALUES (%1, 'w')").arg(w));
          insert.ExecSQL();
          QThread::msleep(50);  // a long save: the lock is almost never free
          transaction.Commit();
          ++saved;
        } catch (const std::exception&) {
          ++failed;
        }
      }
    }));
  }
  while (saved < 5 && failed == 0) QThread::msleep(1);
  const QString dest = FilePath(QStringLiteral("snap.bak"));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int before = saved;
    EXPECT_NO_THROW(SnapshotDatabase(m_def, dest));
    while (saved < before + 3 && failed == 0) QThread::msleep(1);  // the writers went on
  }
  writers.clear();
  EXPECT_EQ(failed, 0);
}

// A caller reading through a kept descriptor (a snapshot's copy) keeps it
// while the file is replaced and another file is asked for: the number is not
// closed under it and handed to that other file.
TEST_F(SnapshotTest, AKeptDescriptorStaysWithItsReaderWhenItsFileIsReplaced) {
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  };
  const QString book = FilePath("book.db");
  const QString replacement = FilePath("restored.db");
  const QString other = FilePath("other.db");
  write(book, "first book");
  write(replacement, "restored book");
  write(other, "other file");

  const plat::db::KeptFile reading = plat::db::KeptDescriptor(book);
  ASSERT_GE(reading.Fd(), 0);
  ASSERT_TRUE(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(book).constData()) == 0);
  const plat::db::KeptFile otherKept = plat::db::KeptDescriptor(other);
  ASSERT_GE(otherKept.Fd(), 0);

  char bytes[32] = {};
  const ssize_t n = ::pread(reading.Fd(), bytes, sizeof bytes, 0);
  EXPECT_EQ(QByteArray(bytes, int(qMax<ssize_t>(n, 0))), QByteArray("first book"));
  EXPECT_NE(otherKept.Fd(), reading.Fd());
  // The file now at the path is read through a descriptor of its own.
  const plat::db::KeptFile restored = plat::db::KeptDescriptor(book);
  const ssize_t m = ::pread(restored.Fd(), bytes, sizeof bytes, 0);
  EXPECT_EQ(QByteArray(bytes, int(qMax<ssize_t>(m, 0))), QByteArray("restored book"));
}

TEST_F(SnapshotTest, FailureLeavesNoFile) {
  const QString dest = FilePath(QStringLiteral("none.bak"));
  EXPECT_THROW(SnapshotDatabase(QStringLiteral("no-such-definition"), dest), DbError);
  EXPECT_THROW(SnapshotDatabase(m_def, FilePath(QStringLiteral("no-such-folder/x.bak"))), DbError);
  EXPECT_FALSE(QFile::exists(dest));
  EXPECT_EQ(Rows(QStringLiteral("PRAGMA database_list")).size(), 1);  // nothing left attached
}

}  // namespace
}  // namespace dbtest
