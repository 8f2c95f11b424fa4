#pragma once
// Whether a database file is one the program can use: it opens with the key,
// holds the tables asked for and, as deep as asked, passes the engine's own
// check of its pages.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::db {

enum class CheckDepth {
  Open,       // opens with the key and holds the required tables
  Quick,      // and PRAGMA quick_check: every page read, every b-tree walked
  Integrity,  // and PRAGMA integrity_check: indexes matched against their tables too
};

// Opens `path` read-only and checks it. DbError with the engine's text
// (which may name the path) when it does not pass; nothing is written.
void CheckDatabaseFile(const QString& path, const QByteArray& password, const QStringList& requiredTables,
                       CheckDepth depth);

}  // namespace plat::db
