// A book in use shows its file's pages as they are only once every frame of
// its log is copied in, and only while a read transaction keeps later
// checkpoints out of the file: what a reader of the file's own pages reads
// is then what the engine reads.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "DbFixture.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/LogCopiedIn.h"
#include "platform/db/RawHandle.h"

namespace dbtest {
namespace {

QByteArray FileHash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class LogCopiedInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("book.db"));
    CreateKeyedFile(m_path, kPassword,
                    QStringLiteral("CREATE TABLE bill(id INTEGER PRIMARY KEY, memo TEXT);"
                                   "INSERT INTO bill(memo) VALUES('first');"));
    m_writer.reset(plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadWrite));
    // The writer's commits stay in the log until a checkpoint is asked for.
    plat::db::ExecDirect(m_writer.get(), "PRAGMA wal_autocheckpoint=0");
    m_reader.reset(plat::db::OpenKeyedHandle(m_path, kPassword, plat::db::OpenMode::ReadOnly));
  }
  void Save(const char* memo) {
    plat::db::ExecDirect(m_writer.get(), QByteArray("INSERT INTO bill(memo) VALUES('") + memo + "')");
  }
  void BeginRead() {
    ASSERT_EQ(sqlite3_exec(m_reader.get(), "BEGIN; SELECT count(*) FROM bill", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  void EndRead() { sqlite3_exec(m_reader.get(), "ROLLBACK", nullptr, nullptr, nullptr); }

  QTemporaryDir m_dir;
  QString m_path;
  plat::db::UniqueHandle m_writer;
  plat::db::UniqueHandle m_reader;
};

TEST_F(LogCopiedInTest, FramesNotYetCopiedInAreSeenAndACopyTakesThem) {
  Save("second");
  BeginRead();
  EXPECT_FALSE(plat::db::LogCopiedIn(m_reader.get())) << "a commit still only in the log";
  EndRead();
  ASSERT_TRUE(plat::db::CopyLogIn(m_path, kPassword));
  BeginRead();
  EXPECT_TRUE(plat::db::LogCopiedIn(m_reader.get()));
  EndRead();
}

// While the transaction that found the log copied in lasts, saves go on and
// a checkpoint is asked for: the file's bytes stay as the transaction sees
// them, and the log no longer counts as copied in.
TEST_F(LogCopiedInTest, TheFileStaysAsTheReadTransactionSeesItWhileItLasts) {
  Save("second");
  ASSERT_TRUE(plat::db::CopyLogIn(m_path, kPassword));
  BeginRead();
  ASSERT_TRUE(plat::db::LogCopiedIn(m_reader.get()));
  const QByteArray before = FileHash(m_path);
  for (const char* memo : {"third", "fourth", "fifth"}) Save(memo);
  int logFrames = 0;
  int copiedFrames = 0;
  sqlite3_wal_checkpoint_v2(m_writer.get(), "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  EXPECT_EQ(FileHash(m_path), before) << "no checkpoint wrote into the file";
  EXPECT_FALSE(plat::db::LogCopiedIn(m_reader.get()));
  EndRead();
  // Once it ends, the checkpoint copies the saves in.
  ASSERT_TRUE(plat::db::CopyLogIn(m_path, kPassword));
  EXPECT_NE(FileHash(m_path), before);
  BeginRead();
  EXPECT_TRUE(plat::db::LogCopiedIn(m_reader.get()));
  EndRead();
}

TEST_F(LogCopiedInTest, ABookWithoutALogIndexIsNotShownCopiedIn) {
  const QString other = m_dir.filePath(QStringLiteral("journal.db"));
  CreateKeyedFile(other, kPassword, QStringLiteral("CREATE TABLE t(x); PRAGMA journal_mode=DELETE;"));
  plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(other, kPassword, plat::db::OpenMode::ReadOnly));
  ASSERT_EQ(sqlite3_exec(db.get(), "BEGIN; SELECT count(*) FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(plat::db::LogCopiedIn(db.get()));
  sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  EXPECT_FALSE(plat::db::LogCopiedIn(nullptr));
}

}  // namespace
}  // namespace dbtest
