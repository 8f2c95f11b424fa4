#pragma once
// Closing a handle, and owning wrappers for a handle and a statement used
// directly on the engine (the checks, the compaction, the repair): closed or
// finalised on every way out.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/EngineError.h"
#include "platform/db/Sqlite.h"

namespace plat::db {

// Closes a handle; statements still alive keep it until they are finalised.
// A handle on a book that takes no writes (WriteBarrier.h), or whose log
// stays out of it (KeptLog.h), closes as CloseKeepingLog does.
void CloseHandle(sqlite3* db) noexcept;
// Closes a handle without the checkpoint its close runs when it is the last
// on its book (which copies the log into the file and removes the log): the
// book and its log stay as they are. Its file is held (ReadHold.h) across the
// close, which then cannot take the engine's exclusive lock; a handle in the
// engine's exclusive locking mode leaves it first (its open transaction must
// have ended).
void CloseKeepingLog(sqlite3* db) noexcept;

// The engine's own file of a handle's main database (its VFS file, below the
// cipher): reads through it open and close no descriptor of this process on
// the file. Null when the handle has none. Used by one thread at a time, as
// its handle.
sqlite3_file* EngineFile(sqlite3* db);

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

// Column `column` of the statement's current row as text; null for NULL.
inline QString ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? QString::fromUtf8(text) : QString();
}

// The first column of every row of `sql` as text, with `bound` (when not
// null) as its one parameter; DbError when a step fails.
inline QStringList FirstColumnTexts(sqlite3* db, const QString& sql, const QString& bound = QString()) {
  UniqueStatement stmt = PrepareStatement(db, sql);
  const QByteArray value = bound.toUtf8();
  if (!bound.isNull()) sqlite3_bind_text(stmt.get(), 1, value.constData(), int(value.size()), SQLITE_STATIC);
  QStringList texts;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  }
  if (rc != SQLITE_DONE) ThrowEngineError(db, rc, sql);
  return texts;
}

// The tables of `schema` ("main", or an attached one) in name order, the
// engine's own left out; DbError when they cannot be read.
inline QStringList TableNames(sqlite3* db, const QString& schema = QStringLiteral("main")) {
  return FirstColumnTexts(db,
                          QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name NOT "
                                         "LIKE 'sqlite%' ORDER BY name")
                              .arg(schema));
}

// A table or index name as a statement names it: in double quotes, inner quotes doubled.
inline QString QuotedIdentifier(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace plat::db
