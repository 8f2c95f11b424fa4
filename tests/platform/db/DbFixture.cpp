/*
 * Gives each database test its own keyed file and a pool definition for it: SetUp builds the file
 * before registering it, and TearDown removes what was registered. Exec and Rows go through a
 * pooled connection of that definition, while CreateKeyedFile and RawRows work on raw handles,
 * without the pool.
 */
#include "DbFixture.h"

#include <QFile>
#include <atomic>

#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace dbtest {

using plat::db::ConnectionPool;

void CreateKeyedFile(const QString& path, const QByteArray& password, const QString& statements,
                     int pageSize) {
  sqlite3* db = plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::Create, {}, pageSize);
  const int rc = sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, nullptr);
  // The message is taken while the handle is still open; the handle is then closed on success and
  // failure alike, before any throw.
  const QString message = plat::db::EngineMessage(db);
  plat::db::CloseHandle(db);
  if (rc != SQLITE_OK) throw std::runtime_error(message.toStdString());
}

QStringList RawRows(sqlite3* db, const QString& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  QStringList rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    QStringList cells;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // A null pointer here means SQL NULL, so the row (1, NULL, '') becomes "1,NULL,". Commas
      // inside a value are not escaped.
      cells << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
    }
    rows << cells.join(QLatin1Char(','));
  }
  // Copied before the finalize, which ends the statement the error belongs to.
  const std::string message = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw std::runtime_error(message);
  return rows;
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void DbTest::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  m_path = FilePath(QStringLiteral("data.db"));
  CreateKeyedFile(
      m_path, kPassword,
      QStringLiteral("CREATE TABLE xt_tablekey (tablename TEXT PRIMARY KEY NOT NULL COLLATE NOCASE,"
                     " maxkey INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER, name TEXT);"));
  m_def = Register(m_path);
}

void DbTest::TearDown() {
  plat::Clock::Reset();
  ConnectionPool& pool = ConnectionPool::instance();
  for (const QString& name : m_registered) pool.RemoveDefinition(name);
  // A test that closed the pool and stopped at a failed assertion would otherwise leave it
  // inactive for the next one.
  pool.SetActive(true);
}

QString DbTest::Register(const QString& path, bool readOnly, const QByteArray& password) {
  // Shared by all tests of the process, so names run testdb1, testdb2 and never repeat.
  static std::atomic<int> serial{0};
  const QString name = QStringLiteral("testdb%1").arg(++serial);
  ConnectionPool::instance().AddDefinition(name, path, password, readOnly);
  m_registered << name;
  return name;
}

void DbTest::Exec(const QString& statements) {
  plat::db::Connection c(m_def);
  // The statements must not begin or commit a transaction themselves, as SQLite does not nest
  // BEGIN.
  const QByteArray sql = QStringLiteral("BEGIN IMMEDIATE;%1;COMMIT").arg(statements).toUtf8();
  if (sqlite3_exec(c.Handle(), sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(c.Handle()));
  }
}

QStringList DbTest::Rows(const QString& sql) {
  plat::db::Connection c(m_def);
  return RawRows(c.Handle(), sql);
}

}  // namespace dbtest
