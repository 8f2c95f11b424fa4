#pragma once
// A statement prepared on an engine handle, finalized however its user leaves
// (a statement left unfinalized keeps the handle from closing).
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/db/EngineError.h"
#include "platform/db/Sqlite.h"

namespace plat::db {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using PreparedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// `sql` prepared on `db`; the engine's error (ThrowEngineError) when it does not prepare.
inline PreparedStatement PrepareStatement(sqlite3* db, const QString& sql) {
  sqlite3_stmt* raw = nullptr;
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr);
  PreparedStatement stmt(raw);
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, sql);
  return stmt;
}

}  // namespace plat::db
