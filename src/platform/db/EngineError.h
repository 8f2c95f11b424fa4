#pragma once
// Turning engine failures into DbError, and the small direct calls built on
// it. Texts carry the engine's own message and the statement or file
// concerned; they never carry a key.
#include <QString>

struct sqlite3;

namespace plat::db {

// The engine's message for the last failure on the handle.
QString EngineMessage(sqlite3* db);

// Throws DbError "<engine message> (<context>)" with the result code rc.
[[noreturn]] void ThrowEngineError(sqlite3* db, int rc, const QString& context);

// Runs statements without parameters or results (BEGIN, PRAGMA, ...); DbError on failure.
void ExecDirect(sqlite3* db, const char* sql);
// First column of the first row as text ("" when there is no row); DbError on failure.
QString QueryScalarText(sqlite3* db, const char* sql);

}  // namespace plat::db
