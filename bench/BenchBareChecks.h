#pragma once
// The checks a person would run by hand on a copied book, as baselines of
// the program's own: the engine's full check (PRAGMA integrity_check, every
// row looked up in every index) with a page cache large enough for it.
#include <QByteArray>
#include <QString>

#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

// The engine's full check of the book at `path` through a page cache of
// `cacheKiB`; true when it answers "ok".
inline bool BareIntegrityCheck(const QString& path, const QByteArray& password, int cacheKiB) {
  sqlite3* db = plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly);
  const QByteArray cache = "PRAGMA cache_size=-" + QByteArray::number(cacheKiB);
  sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  const bool ok = sqlite3_step(stmt) == SQLITE_ROW &&
                  QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
  sqlite3_finalize(stmt);
  plat::db::CloseHandle(db);
  return ok;
}

// The cache the full check is run with: 128 MiB, where a larger one no
// longer shortens it on the million-bill book.
inline constexpr int kBareIntegrityCacheKiB = 128 * 1024;
