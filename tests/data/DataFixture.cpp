/*
 * Prepares and clears the process-wide state a data test runs on. SetUp points the shared globals
 * at a fresh folder and opens the connection pool last, once the names and paths are set; TearDown
 * empties the pool and resets the clock and the base folder. ExecData, DataRows and
 * SetStoredVersion go through the pool name that SetUp chose, so they need it to have run.
 * WriteUpgradeFile and LogOfStatementsAlone open a database file directly with a keyed handle
 * instead.
 */
#include "DataFixture.h"

#include <QFile>
#include <atomic>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/RawHandle.h"
#include "platform/db/TransactionGuard.h"
#include "platform/os/ProtectedText.h"
#include "support/DbRows.h"

namespace datatest {

QByteArray LogOfStatementsAlone(const QString& book, const QByteArray& password,
                                const QStringList& statements) {
  plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(book, password, plat::db::OpenMode::ReadWrite));
  // SQLite otherwise checkpoints by itself once the log is long enough, which would move the
  // statements into the book.
  plat::db::ExecDirect(db.get(), "PRAGMA wal_autocheckpoint=0");
  for (const QString& statement : statements) plat::db::ExecDirect(db.get(), statement.toUtf8());
  QFile log(book + QStringLiteral("-wal"));
  // Read while db is still open: closing the last connection checkpoints the log and deletes it.
  // An absent log gives an empty array.
  return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void DataTest::SetUp() {
  // The pool outlives a test, so names must not repeat within the process: the first test gets
  // "t1_Pool_Clt_DBName_26.1", the second "t2_...".
  static std::atomic<int> run{0};
  const QString prefix = QStringLiteral("t%1_").arg(++run);
  m_app = std::make_unique<testsupport::TempAppDir>();
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = prefix + QStringLiteral("Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = prefix + QStringLiteral("Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = prefix + QStringLiteral("Pool_Clt_UpdateCfg_26.1");
  data::SetInstallDataDir(testsupport::FactoryDir());
  plat::os::ProtectedText::SetDefaultKeyPath(m_keyDir.filePath(QStringLiteral("secret.key")));
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
  data::OpenConnectionPool();
}

void DataTest::TearDown() {
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  plat::db::ConnectionPool::instance().SetActive(true);
  plat::Clock::Reset();
  core::AppBaseDir = QString();
}

void DataTest::ExecData(const QStringList& statements) {
  testsupport::ExecStatements(core::DbPoolName, statements);
}

QStringList DataTest::DataRows(const QString& sql) { return testsupport::QueryRows(core::DbPoolName, sql); }

QStringList DataTest::LogEntries() const {
  // The name is the date SetUp fixed the clock at; both must change together. No file gives an
  // empty list.
  QFile f(m_app->FilePath(QStringLiteral("ErrorLog/2024-03-05.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  // The file holds UTF-16, so the count is in two-byte units, not bytes.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  QStringList entries;
  for (QString entry : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    if (entry.startsWith(QChar(0xFEFF))) entry.remove(0, 1);
    entries << entry;
  }
  return entries;
}

void DataTest::WriteUpgradeFile(const QList<UpgradeScript>& scripts) {
  const auto literal = [](const char* text) {
    if (!text) return QStringLiteral("NULL");
    QString s = QString::fromUtf8(text);
    // Doubling the quote keeps it inside the SQL literal: it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
  };
  const QString path = m_app->UpdateFile();
  QFile::remove(path);
  QFile schema(QStringLiteral(APP_SOURCE_DIR "/resources/schema/updatecfg_tables.sql"));
  ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
  sqlite3* db = plat::db::OpenKeyedHandle(path, testsupport::FactoryPassword(), plat::db::OpenMode::Create);
  plat::db::ExecDirect(db, schema.readAll().constData());
  for (const UpgradeScript& s : scripts) {
    // The content is filled in last, so a "%1" inside a script is not taken for a placeholder.
    const QString insert =
        QStringLiteral("INSERT INTO detaildb(recid,versionno,flag,content) VALUES(%1,%2,%3,%4)")
            .arg(s.recid)
            .arg(s.versionno)
            .arg(s.flag ? 1 : 0)
            .arg(literal(s.content));
    plat::db::ExecDirect(db, insert.toUtf8().constData());
  }
  // Leaves write-ahead mode, so the closed file is complete without a log beside it.
  plat::db::ExecDirect(db, "PRAGMA journal_mode=DELETE");
  plat::db::CloseHandle(db);
  data::OpenConnectionPool();
}

void DataTest::SetStoredVersion(const QString& value) {
  ExecData({QStringLiteral("update xt_accountset set cfgvalues='%1' where cfgkey='dbver'").arg(value)});
}

}  // namespace datatest
