// The files are really encrypted, and every way a file can fail to open
// surfaces at first use as one DbError with the engine's message.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"

namespace dbtest {
namespace {

using plat::DbError;
using plat::db::Connection;
using plat::db::ConnectionPool;
using plat::db::Query;

using KeyedFileTest = DbTest;

TEST_F(KeyedFileTest, DataFileIsEncryptedAndOpensOnlyWithThePassword) {
  Exec(QStringLiteral("INSERT INTO t VALUES (1, 10, 'plain text marker')"));
  ASSERT_TRUE(ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));  // checkpoint into the file
  ConnectionPool::instance().SetActive(true);

  const QByteArray bytes = FileBytes(m_path);
  ASSERT_GE(bytes.size(), 16);
  EXPECT_NE(bytes.left(16), QByteArray("SQLite format 3\0", 16));
  EXPECT_FALSE(bytes.contains("plain text marker"));

  // Without a key the engine cannot read it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_NE(sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);

  EXPECT_EQ(Rows(QStringLiteral("SELECT id, name FROM t")), QStringList{"1,plain text marker"});
}

// Each failure: one DbError at first use, the engine's own message in it, the
// password nowhere in it, and no byte of any file written.
TEST_F(KeyedFileTest, OpenFailuresRaiseOneDbErrorAndWriteNothing) {
  QFile damaged(FilePath(QStringLiteral("damaged.db")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  QByteArray noise(8192, '\0');
  QRandomGenerator gen(4711);
  for (char& c : noise) c = char(gen.bounded(256));
  damaged.write(noise);
  damaged.close();
  Exec(QStringLiteral("INSERT INTO t VALUES (1, 10, 'x')"));

  struct Case {
    const char* what;
    QString path;
    QByteArray password;
    QString sql;  // empty: the failure is in opening
    const char* engineMessage;
  };
  const Case cases[] = {
      {"wrong password", m_path, "wrong-" + kPassword, {}, "file is encrypted or is not a database"},
      {"missing file", FilePath(QStringLiteral("missing.db")), kPassword, {}, "unable to open database file"},
      {"damaged file", damaged.fileName(), kPassword, {}, "file is encrypted or is not a database"},
      {"invalid statement", m_path, kPassword, QStringLiteral("INSERT INTO nosuch VALUES (1)"),
       "no such table: nosuch"},
      {"statement on a wrong column", m_path, kPassword, QStringLiteral("UPDATE t SET nosuch = 1"),
       "no such column: nosuch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString def = Register(c.path, false, c.password);
    {
      Connection warm(m_def);
      warm.Open();
    }
    // The shared-memory index (-shm) is not data: readers put their marks there.
    const QDir dir(m_dir.path());
    const QStringList filesBefore =
        dir.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-wal")}, QDir::Files);
    QByteArrayList bytesBefore;
    for (const QString& f : filesBefore) bytesBefore << FileBytes(dir.filePath(f));

    int errors = 0;
    QString message;
    Connection connection(def);
    try {
      Query q(connection);
      q.SetSQL(c.sql.isEmpty() ? QStringLiteral("SELECT count(*) FROM sqlite_master") : c.sql);
      if (c.sql.isEmpty()) {
        q.Open();
      } else {
        q.ExecSQL();
      }
    } catch (const DbError& e) {
      ++errors;
      message = e.Message();
    }
    connection.Close();
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(message.contains(QLatin1String(c.engineMessage))) << message.toStdString();
    EXPECT_FALSE(message.toUtf8().contains(kPassword)) << message.toStdString();
    if (!c.sql.isEmpty()) {
      EXPECT_TRUE(message.contains(c.sql)) << message.toStdString();
    }

    EXPECT_EQ(dir.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-wal")}, QDir::Files), filesBefore);
    for (int i = 0; i < filesBefore.size(); ++i) {
      EXPECT_EQ(FileBytes(dir.filePath(filesBefore[i])), bytesBefore[i]) << filesBefore[i].toStdString();
    }
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"1"});
}

}  // namespace
}  // namespace dbtest
