// A snapshot is a complete keyed copy of the committed state, taken while
// another connection writes.
#include <QFile>

#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Snapshot.h"

namespace dbtest {
namespace {

using plat::DbError;
using plat::db::Connection;
using plat::db::Query;
using plat::db::SnapshotDatabase;

using SnapshotTest = DbTest;

TEST_F(SnapshotTest, CopyHoldsTheCommittedRowsAndOpensWithThePassword) {
  Exec(
      QStringLiteral("INSERT INTO t VALUES (1, 10, '甲'), (2, 20, '乙');"
                     "CREATE INDEX t_v ON t (v);"
                     "INSERT INTO xt_tablekey VALUES ('ss_sale', 2)"));
  const QString dest = FilePath(QStringLiteral("snap.bak"));
  QFile old(dest);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older file at the destination");
  old.close();

  Connection writer(m_def);
  writer.StartTransaction();
  Query insert(writer);
  insert.SetSQL(QStringLiteral("INSERT INTO t VALUES (3, 30, 'uncommitted')"));
  insert.ExecSQL();
  SnapshotDatabase(m_def, dest);
  writer.Commit();

  EXPECT_NE(FileBytes(dest).left(16), QByteArray("SQLite format 3\0", 16));
  const QString copy = Register(dest, true);
  Connection c(copy);
  EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT id, v, name FROM t ORDER BY id")),
            (QStringList{"1,10,甲", "2,20,乙"}));
  EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT * FROM xt_tablekey")), QStringList{"ss_sale,2"});
  EXPECT_EQ(RawRows(c.Handle(),
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 't_v'")),
            QStringList{"t_v"});
}

// The pages are copied as they are: the snapshot of a file of either page
// size has the source's size and opens with the password.
TEST_F(SnapshotTest, CopyKeepsThePageSizeOfItsSource) {
  for (const int pageSize : {plat::db::kLegacyPageSize, plat::db::kNewFilePageSize}) {
    SCOPED_TRACE(pageSize);
    const QString source = FilePath(QStringLiteral("source%1.db").arg(pageSize));
    CreateKeyedFile(source, kPassword,
                    QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                                   "INSERT INTO t VALUES (1, '甲'), (2, '乙')"),
                    pageSize);
    const QString dest = FilePath(QStringLiteral("snap%1.bak").arg(pageSize));
    SnapshotDatabase(Register(source), dest);
    Connection c(Register(dest, true));
    EXPECT_EQ(RawRows(c.Handle(), QStringLiteral("SELECT id, name FROM t ORDER BY id")),
              (QStringList{"1,甲", "2,乙"}));
    EXPECT_EQ(plat::db::CipherPageSize(c.Handle()), pageSize);
  }
}

TEST_F(SnapshotTest, FailureLeavesNoFile) {
  const QString dest = FilePath(QStringLiteral("none.bak"));
  EXPECT_THROW(SnapshotDatabase(QStringLiteral("no-such-definition"), dest), DbError);
  EXPECT_THROW(SnapshotDatabase(m_def, FilePath(QStringLiteral("no-such-folder/x.bak"))), DbError);
  EXPECT_FALSE(QFile::exists(dest));
  EXPECT_EQ(Rows(QStringLiteral("PRAGMA database_list")).size(), 1);  // nothing left attached
}

}  // namespace
}  // namespace dbtest
