#include "platform/db/DatabaseCheck.h"

#include <memory>

#include "platform/base/AppException.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

struct HandleCloser {
  void operator()(sqlite3* db) const { CloseHandle(db); }
};

}  // namespace

void CheckDatabaseFile(const QString& path, const QByteArray& password, const QStringList& requiredTables,
                       CheckDepth depth) {
  std::unique_ptr<sqlite3, HandleCloser> db(
      OpenKeyedHandle(path, password, OpenMode::ReadOnly, requiredTables));
  if (depth == CheckDepth::Open) return;
  // A check reads each page about once: a small cache reuses its slots where
  // the handle's large one takes a new slot for every page read (a 200 MB
  // book is checked in about half the time).
  sqlite3_exec(db.get(), "PRAGMA cache_size=-1024", nullptr, nullptr, nullptr);
  const char* sql = depth == CheckDepth::Quick ? "PRAGMA quick_check" : "PRAGMA integrity_check";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db.get())), sqlite3_errcode(db.get()));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  // The first row says "ok", or is the first of the problems found.
  const int step = sqlite3_step(stmt.get());
  if (step != SQLITE_ROW) {
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db.get())), sqlite3_errcode(db.get()));
  }
  const QString verdict =
      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  if (verdict != QStringLiteral("ok")) throw DbError(verdict, SQLITE_CORRUPT);
}

}  // namespace plat::db
