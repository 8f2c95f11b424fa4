#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/StrictCheck.h"

namespace dbtest {
namespace {

// A table whose definition gained a constraint after its rows were written
// (a UNIQUE column): the engine expects an index the book never made. A
// handle that reads such a schema at all (one that tolerates it,
// writable_schema) is told the index has no tree; the whole check refuses
// the file.
TEST(StrictCheck, AnIndexTheSchemaDeclaresWithoutATreeOfItsOwnIsNamed) {
  QTemporaryDir dir;
  const QString book = dir.filePath(QStringLiteral("book.db"));
  CreateKeyedFile(book, kPassword,
                  QStringLiteral("CREATE TABLE pk(id INTEGER PRIMARY KEY, v TEXT);"
                                 "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<50) "
                                 "INSERT INTO pk SELECT x, 'v' || x FROM i;"));
  {
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(book, kPassword, plat::db::OpenMode::ReadOnly));
    EXPECT_EQ(plat::db::StrictCheckLines(db.get()), QStringList()) << "a sound book";
  }
  CreateKeyedFile(
      book, kPassword,
      QStringLiteral("PRAGMA writable_schema=ON;"
                     "UPDATE sqlite_master SET sql='CREATE TABLE pk(id INTEGER PRIMARY KEY, v TEXT "
                     "UNIQUE)' WHERE name='pk';"
                     "PRAGMA writable_schema=OFF;"));
  {
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(book, kPassword, plat::db::OpenMode::ReadOnly));
    plat::db::ExecDirect(db.get(), "PRAGMA writable_schema=ON");
    EXPECT_EQ(plat::db::StrictCheckLines(db.get()),
              QStringList{QStringLiteral("index sqlite_autoindex_pk_1 has no tree of its own")});
  }
  EXPECT_THROW(
      plat::db::CheckDatabaseFile(book, kPassword, {QStringLiteral("pk")}, plat::db::CheckDepth::Integrity),
      plat::DbError);
}

}  // namespace
}  // namespace dbtest
