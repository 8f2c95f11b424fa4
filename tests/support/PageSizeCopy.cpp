/*
 * Rewrites a keyed SQLCipher database with another cipher page size by exporting it into an
 * attached copy and putting the copy in the original's place. The two query functions each open a
 * read-only handle of their own, closed on return. A failure along the way is thrown as an
 * exception.
 */
#include "support/PageSizeCopy.h"

#include <QFile>
#include <stdexcept>

#include "platform/db/CipherPageSize.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace testsupport {
namespace {

using Handle = plat::db::UniqueHandle;

void Attach(sqlite3* db, const QString& path, const QByteArray& key) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS c KEY ?", -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  const QByteArray file = QFile::encodeName(path);
  // Bound rather than pasted into the SQL, so quotes in the path or the key need no escaping.
  sqlite3_bind_text(stmt, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

}  // namespace

void RewriteAtPageSize(const QString& path, const QByteArray& password, int pageSize) {
  const QString copy = path + QStringLiteral(".pagesize");
  QFile::remove(copy);
  {
    // SQLite takes an empty file for a new database, so ATTACH finds one even if the handle may
    // not create files.
    QFile empty(copy);
    if (!empty.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create the copy");
  }
  {
    Handle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadWrite));
    Attach(db.get(), copy, password);
    // Has to come before the export, which writes the copy's first pages.
    plat::db::ExecDirect(db.get(), QByteArray("PRAGMA c.cipher_page_size = " + QByteArray::number(pageSize)));
    plat::db::ExecDirect(db.get(), "SELECT sqlcipher_export('c')");
    // sqlcipher_export does not carry user_version over, so it is copied by hand.
    const QString version = plat::db::QueryScalarText(db.get(), "PRAGMA main.user_version");
    plat::db::ExecDirect(db.get(), QByteArray("PRAGMA c.user_version = " + version.toLatin1()));
    plat::db::ExecDirect(db.get(), "DETACH DATABASE c");
  }
  // The last handle on a file ends its log: one left means another handle is open.
  if (QFile::exists(path + QStringLiteral("-wal"))) throw std::runtime_error("the file is still open");
  QFile::remove(path + QStringLiteral("-shm"));
  // QFile::rename does not overwrite, so the original goes first; from here until the rename the
  // data exists in the copy alone.
  QFile::remove(path);
  if (!QFile::rename(copy, path)) throw std::runtime_error("cannot put the copy in place");
}

int FilePageSize(const QString& path, const QByteArray& password) {
  Handle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly));
  return plat::db::CipherPageSize(db.get());
}

std::string FileJournalMode(const QString& path, const QByteArray& password) {
  Handle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly));
  return plat::db::QueryScalarText(db.get(), "PRAGMA journal_mode").toLower().toStdString();
}

}  // namespace testsupport
