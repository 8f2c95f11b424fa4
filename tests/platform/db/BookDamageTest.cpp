// A damaged book is seen before anything is written to it, and a book that
// must take no more writes (damaged, or replaced under the program) turns
// every commit back with the reason; another program holding a book is found.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "DbFixture.h"
#include "platform/db/BookHolders.h"
#include "platform/db/BookLock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/ReadHold.h"
#include "platform/db/TransactionGuard.h"
#include "platform/db/WriteBarrier.h"
#include "support/BookHolder.h"
#include "support/BookLockInChild.h"
#include "support/ChildEnd.h"

namespace dbtest {
namespace {

using plat::db::CheckDatabaseFile;
using plat::db::CheckDepth;

constexpr int kPage = 4096;

class BookDamageTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Enough rows for a few dozen pages, so that a damaged page lies inside the book.
    Exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                       "INSERT INTO t(id,v,name) SELECT i, i, printf('%0100d', i) FROM n"));
    // The book as it lies on the disk with no program running: no log beside it.
    ConnectionPool().CloseAll(std::chrono::milliseconds(0));
    ConnectionPool().SetActive(true);
    ASSERT_FALSE(QFile::exists(m_path + QStringLiteral("-wal")));
    ASSERT_GT(QFileInfo(m_path).size() / kPage, 20);
  }
  void TearDown() override {
    plat::db::ClearWriteRefusals();
    DbTest::TearDown();
  }
  static plat::db::ConnectionPool& ConnectionPool() { return plat::db::ConnectionPool::instance(); }
  void Check(CheckDepth depth) { CheckDatabaseFile(m_path, kPassword, {QStringLiteral("t")}, depth); }
  // The failure of a check, "" when it passed; `damaged` as IsDamagedFileError tells.
  QString Failure(CheckDepth depth, bool* damaged = nullptr) {
    try {
      Check(depth);
      return QString();
    } catch (const std::exception& e) {
      if (damaged) *damaged = plat::db::IsDamagedFileError(e);
      return QString::fromUtf8(e.what());
    }
  }
  // One insert through the shared layer, as every save runs.
  void Save(int id) {
    plat::db::Connection connection(m_def);
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query insert(connection);
    insert.SetSQL(QStringLiteral("insert into t(id,v) values(%1,1)").arg(id));
    insert.ExecSQL();
    transaction.Commit();
  }
  // The text a save fails with, "" when it went through.
  QString SaveFailure(int id) {
    try {
      Save(id);
      return QString();
    } catch (const plat::db::WriteRefused& e) {
      return plat::db::StorageFailureCause(e);
    } catch (const std::exception& e) {
      return QStringLiteral("not refused: ") + QString::fromUtf8(e.what());
    }
  }
  static ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
  }
  int Count(int id) {
    return Rows(QStringLiteral("select count(*) from t where id=%1").arg(id)).value(0).toInt();
  }
};

TEST_F(BookDamageTest, ABookCutShortIsRefusedByItsLengthAndLeftAsItIs) {
  const QByteArray whole = FileBytes(m_path);
  const struct {
    const char* name;
    int cut;
  } cases[] = {{"cut by 1 KiB", 1024},
               {"cut by 3 KiB", 3072},
               {"cut by a whole page", kPage},
               {"cut by two pages", 2 * kPage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole.left(whole.size() - c.cut));
    file.close();
    const QByteArray cut = FileBytes(m_path);
    bool damaged = false;
    EXPECT_FALSE(Failure(CheckDepth::Length, &damaged).isEmpty());
    EXPECT_TRUE(damaged);
    EXPECT_EQ(FileBytes(m_path), cut) << "the check writes nothing";
  }
  // Cut by part of a page the file still opens: only its length tells.
  QFile file(m_path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(whole.left(whole.size() - 1024));
  file.close();
  EXPECT_EQ(Failure(CheckDepth::Open), QString());
  // The whole book passes.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(whole);
  file.close();
  EXPECT_EQ(Failure(CheckDepth::Length), QString());
  EXPECT_EQ(Failure(CheckDepth::Quick), QString());
}

TEST_F(BookDamageTest, AnOverwrittenInteriorPageIsFoundByTheCheckOfEveryPage) {
  QFile file(m_path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(qint64(kPage) * 10));
  file.write(QByteArray(kPage, '\x5a'));
  file.close();
  EXPECT_EQ(Failure(CheckDepth::Length), QString()) << "length and schema are as they were";
  EXPECT_FALSE(Failure(CheckDepth::Quick).isEmpty());
}

TEST_F(BookDamageTest, ARefusedBookTurnsEverySaveBackWithTheReasonAndKeepsItsRows) {
  ASSERT_EQ(SaveFailure(5001), QString());
  plat::db::RefuseWrites(m_path, QStringLiteral("数据文件已损坏"));
  EXPECT_EQ(plat::db::WritesRefused(m_path), QStringLiteral("数据文件已损坏"));
  EXPECT_EQ(SaveFailure(5002), QStringLiteral("数据文件已损坏"));
  // A statement outside a transaction commits on its own: turned back as well.
  {
    plat::db::Connection connection(m_def);
    plat::db::Query insert(connection);
    insert.SetSQL(QStringLiteral("insert into t(id,v) values(5003,1)"));
    EXPECT_THROW(insert.ExecSQL(), plat::db::WriteRefused);
  }
  EXPECT_EQ(Count(5002) + Count(5003), 0);
  EXPECT_EQ(Count(5001), 1) << "reads go on";

  // Another book of the same process is not concerned.
  const QString other = FilePath(QStringLiteral("other.db"));
  CreateKeyedFile(other, kPassword,
                  QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER, name TEXT);"));
  m_def = Register(other);
  EXPECT_EQ(SaveFailure(1), QString());
}

// The inode of a damaged book that was removed is given to the next new file
// of its folder: a new book elsewhere that gets it is not the damaged one and
// saves. The damaged book's name stays refused whatever another program puts
// there.
TEST_F(BookDamageTest, ANewBookOnTheInodeOfARemovedDamagedOneSaves) {
  const QString damagedDef = m_def;
  plat::db::RefuseWrites(m_path, QStringLiteral("数据文件已损坏"));
  ASSERT_TRUE(ConnectionPool().CloseAll(std::chrono::milliseconds(0)));
  ConnectionPool().SetActive(true);
  const ino_t freed = InodeOf(m_path);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(m_path + QLatin1String(suffix));
  // The new files that did not get it stay until the end, so no other takes it either.
  QString reused;
  for (int i = 0; i < 64 && reused.isEmpty(); ++i) {
    const QString candidate = FilePath(QStringLiteral("new%1.db").arg(i));
    QFile file(candidate);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    if (InodeOf(candidate) == freed) reused = candidate;
  }
  if (reused.isEmpty()) GTEST_SKIP() << "the file system gave the freed inode to no new file";
  // The engine takes an empty file as an empty book and writes into it.
  CreateKeyedFile(reused, kPassword,
                  QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER, name TEXT);"));
  ASSERT_EQ(InodeOf(reused), freed);
  m_def = Register(reused);
  EXPECT_EQ(plat::db::WritesRefused(reused), QString());
  EXPECT_EQ(SaveFailure(1), QString());

  // Another program puts a new book under the damaged one's name.
  CreateKeyedFile(m_path, kPassword,
                  QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER, name TEXT);"));
  m_def = damagedDef;
  EXPECT_EQ(SaveFailure(2), QStringLiteral("数据文件已损坏"));
  EXPECT_EQ(Count(2), 0);
}

// A refusal holds under every name of the refused file while it lies at the
// refused name, and for that name until this program puts a file there itself.
TEST_F(BookDamageTest, ARefusalHoldsUntilThisProgramPutsANewFileInPlace) {
  const QString copy = FilePath(QStringLiteral("copy.db"));
  const QString link = FilePath(QStringLiteral("link.db"));
  const QString ours = FilePath(QStringLiteral("ours.db"));
  ASSERT_TRUE(QFile::copy(m_path, copy));
  ASSERT_TRUE(QFile::copy(m_path, ours));
  ASSERT_EQ(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(link).constData()), 0);
  plat::db::RefuseWrites(m_path, QStringLiteral("数据文件已损坏"));
  const QString spelled =
      QFileInfo(m_path).absolutePath() + QStringLiteral("/./") + QFileInfo(m_path).fileName();
  for (const QString& name : {m_path, spelled, link}) {
    EXPECT_EQ(plat::db::WritesRefused(name), QStringLiteral("数据文件已损坏")) << name.toStdString();
  }
  const QString bookDef = m_def;
  m_def = Register(link);
  EXPECT_EQ(SaveFailure(7001), QStringLiteral("数据文件已损坏")) << "saved through a second name";
  m_def = bookDef;

  // Another program's file put in place with no handle of this program open:
  // still refused.
  ASSERT_TRUE(ConnectionPool().CloseAll(std::chrono::milliseconds(0)));
  ConnectionPool().SetActive(true);
  ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(m_path).constData()), 0);
  EXPECT_EQ(SaveFailure(7002), QStringLiteral("数据文件已损坏"));

  // This program puts its own file in place (a restore, a compaction): saves go.
  ASSERT_TRUE(ConnectionPool().CloseAll(std::chrono::milliseconds(0)));
  ConnectionPool().SetActive(true);
  ASSERT_EQ(::rename(QFile::encodeName(ours).constData(), QFile::encodeName(m_path).constData()), 0);
  plat::db::ForgetWriteRefusals(m_path);
  EXPECT_EQ(plat::db::WritesRefused(m_path), QString());
  EXPECT_EQ(SaveFailure(7003), QString());
  EXPECT_EQ(Count(7002) + Count(7003), 1);
}

TEST_F(BookDamageTest, ABookReplacedOrRemovedUnderTheProgramTakesNoMoreSaves) {
  const QString copy = FilePath(QStringLiteral("copy.db"));
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "replaced");
    ASSERT_EQ(SaveFailure(6000), QString()) << "a handle on the file as opened";
    Exec(QStringLiteral("delete from t where id=6000"));
    ConnectionPool().CloseAll(std::chrono::milliseconds(0));
    ConnectionPool().SetActive(true);
    ASSERT_TRUE(QFile::copy(m_path, copy));
    // Handles opened on the file before it goes.
    plat::db::Connection held(m_def);
    held.Open();
    held.Close();
    if (removed) {
      ASSERT_TRUE(QFile::rename(m_path, FilePath(QStringLiteral("gone.db"))));
    } else {
      // As a restore by another program puts its file in place: one atomic rename.
      ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(m_path).constData()), 0);
    }
    const QString failure = SaveFailure(6001);
    EXPECT_TRUE(failure.contains(QStringLiteral("数据文件已被其他程序替换或删除"))) << failure.toStdString();
    if (removed) {
      ASSERT_TRUE(QFile::rename(FilePath(QStringLiteral("gone.db")), m_path));
    }
    QFile::remove(copy);
    // Handles opened on the file now at the name save again once the program
    // has started anew.
    ConnectionPool().CloseAll(std::chrono::milliseconds(0));
    ConnectionPool().SetActive(true);
    plat::db::ClearWriteRefusals();
    EXPECT_EQ(Count(6001), 0);
    EXPECT_EQ(SaveFailure(6000), QString());
    Exec(QStringLiteral("delete from t where id=6000"));
  }
}

// The operator was told that saving stopped: a handle opened on the new file
// afterwards must not save into it either, nor one opened once every handle
// of the old file was closed, until the program starts anew.
TEST_F(BookDamageTest, OnceTheBookWasSeenReplacedNoHandleSavesUntilTheProgramStartsAgain) {
  const QString copy = FilePath(QStringLiteral("copy.db"));
  ASSERT_TRUE(QFile::copy(m_path, copy));
  // An open window's handle on the book as it was.
  plat::db::Connection held(m_def);
  held.Open();
  ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(m_path).constData()), 0);
  const QString replaced = QStringLiteral("数据文件已被其他程序替换或删除");
  EXPECT_TRUE(SaveFailure(6001).contains(replaced)) << "a handle opened on the new file";
  held.Close();
  EXPECT_TRUE(SaveFailure(6002).contains(replaced)) << "the handle of the old file";
  ConnectionPool().CloseAll(std::chrono::milliseconds(0));
  ConnectionPool().SetActive(true);
  EXPECT_TRUE(SaveFailure(6003).contains(replaced)) << "a handle opened after every one was closed";
  EXPECT_TRUE(plat::db::WritesRefused(m_path).contains(replaced));
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from t where id>6000")), QStringList{"0"});

  plat::db::ClearWriteRefusals();  // the program starts anew
  EXPECT_EQ(SaveFailure(6005), QString());
}

TEST_F(BookDamageTest, AnotherProgramHoldingTheBookIsFoundUntilItLetsGo) {
  EXPECT_EQ(plat::db::OtherProcessHolding(m_path), 0);
  testsupport::BookHolder holder(m_path, kPassword);
  ASSERT_TRUE(holder.Held());
  EXPECT_EQ(plat::db::OtherProcessHolding(m_path), holder.Pid());
  holder.Release();
  EXPECT_EQ(plat::db::OtherProcessHolding(m_path), 0);
}

// A book held for a look (the start's check) keeps another program's
// replacement out while handles of this program open, read and close on it:
// the close of a handle drops every lock of the engine this process holds on
// the file, not the hold. Let go, the book can be taken at once; a book that
// another program holds for its replacement is not held, and who holds it is
// told.
TEST_F(BookDamageTest, AReadHoldKeepsAReplacementOutAcrossThisProgramsHandles) {
  // No handle of this process may be open on the file across fork().
  ASSERT_TRUE(ConnectionPool().CloseAll(std::chrono::milliseconds(0)));
  const auto takeInChild = [this] {
    const pid_t child = ::fork();
    if (child == 0) {
      plat::db::BookLock lock;
      ::_exit(lock.Take(m_path) == 0 ? 10 : 11);
    }
    return testsupport::ChildEnd(child, std::chrono::seconds(20));
  };
  plat::db::ReadHold hold;
  ASSERT_EQ(hold.Take(m_path), 0);
  ASSERT_TRUE(hold.Held());
  EXPECT_EQ(Failure(CheckDepth::Quick), QString()) << "this program's handles read on";
  EXPECT_EQ(takeInChild(), "exit 11") << "taken under the hold";
  hold.Release();
  EXPECT_EQ(takeInChild(), "exit 10");

  testsupport::BookLockInChild replacing(m_path);
  ASSERT_TRUE(replacing.Held());
  EXPECT_EQ(hold.Take(m_path), replacing.Pid());
  EXPECT_FALSE(hold.Held());
}

// A book file without write permission, in a folder that takes writes (so a
// step could still rename a file over it): the lock is asked all the same.
// Before, a lock that could not open the file for writing answered "free"
// and the check for another program was skipped. Run as an unprivileged user
// in a child, as permissions do not bind root.
TEST_F(BookDamageTest, ABookLockOnAFileWithoutWritePermissionFindsTheProgramHoldingIt) {
  const QFileInfo book(m_path);
  ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(book.absolutePath()).constData(), 0755), 0);
  const auto takeAsAnotherUser = [&book](qint64 expected) {
    const pid_t child = ::fork();
    if (child == 0) {
      // Inside the folder first: its parents need not be open to that user.
      if (::chdir(QFile::encodeName(book.absolutePath()).constData()) != 0) ::_exit(12);
      if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(13);
      if (::access(QFile::encodeName(book.fileName()).constData(), W_OK) == 0) ::_exit(14);
      plat::db::BookLock lock;
      const qint64 holder = lock.Take(book.fileName());
      ::_exit(holder == expected && lock.Held() == (expected == 0) ? 10 : 11);
    }
    return testsupport::ChildEnd(child, std::chrono::seconds(20));
  };
  {
    testsupport::BookHolder holder(m_path, kPassword);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(takeAsAnotherUser(holder.Pid()), "exit 10");
  }
  EXPECT_EQ(takeAsAnotherUser(0), "exit 10") << "a book nobody holds is held";
}

}  // namespace
}  // namespace dbtest
