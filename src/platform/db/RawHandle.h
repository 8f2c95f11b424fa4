#pragma once
// Owning wrappers for a handle and a statement used directly on the engine
// (the checks, the compaction, the repair): closed or finalised on every way
// out.
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {

struct HandleCloser {
  void operator()(sqlite3* db) const noexcept { CloseHandle(db); }
};
using UniqueHandle = std::unique_ptr<sqlite3, HandleCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using UniqueStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Prepares `sql` on `db`; DbError naming the statement when the engine refuses it.
inline UniqueStatement PrepareStatement(sqlite3* db, const QString& sql) {
  sqlite3_stmt* raw = nullptr;
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr);
  UniqueStatement stmt(raw);
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, sql);
  return stmt;
}

// A table or index name as a statement names it: in double quotes, inner quotes doubled.
inline QString QuotedIdentifier(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace plat::db
