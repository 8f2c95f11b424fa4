// A write the storage refuses is told from other engine failures, with its
// cause in the operator's words.
#include <cerrno>

#include "DbFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"
#include "support/FileWritesRefused.h"

namespace dbtest {
namespace {

using plat::db::StorageError;
using plat::db::StorageFailureCause;

class StorageErrorTest : public DbTest {};

// A file that may not grow (as on a full disk): the commit fails as a storage failure naming
// its cause, and the row is not stored.
TEST_F(StorageErrorTest, AWriteTheDiskRefusesNamesItsCause) {
  Exec(QStringLiteral("CREATE TABLE blobs (v BLOB)"));
  QString cause;
  {
    plat::db::Connection connection(m_def);
    plat::db::TransactionGuard guard(connection);
    plat::db::Query q(connection);
    q.SetSQL(QStringLiteral("INSERT INTO blobs VALUES (zeroblob(200000))"));
    testsupport::FileWritesRefused refused;
    try {
      q.ExecSQL();
      guard.Commit();
      ADD_FAILURE() << "the write was not refused";
    } catch (const StorageError& e) {
      cause = StorageFailureCause(e);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a storage failure: " << e.what();
    }
  }
  EXPECT_EQ(cause, QStringLiteral("文件大小超出系统限制"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM blobs")), QStringList{"0"});
}

TEST(StorageFailureCauseTest, NamesTheCausesAnOperatorCanActOn) {
  struct Case {
    int primary;
    int systemError;
    const char* cause;
  };
  const Case cases[] = {
      {SQLITE_FULL, 0, "磁盘空间不足"},
      {SQLITE_IOERR, ENOSPC, "磁盘空间不足"},
      {SQLITE_IOERR, EDQUOT, "磁盘空间不足"},
      {SQLITE_IOERR, EROFS, "磁盘或文件夹为只读"},
      {SQLITE_CANTOPEN, EACCES, "没有写入权限"},
      {SQLITE_IOERR, EIO, "磁盘读写错误"},
      {SQLITE_READONLY, 0, "数据文件或其文件夹为只读"},
      {SQLITE_IOERR, 0, "磁盘读写错误"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        StorageFailureCause(StorageError(QStringLiteral("engine text"), c.primary, c.primary, c.systemError)),
        QString::fromUtf8(c.cause))
        << c.primary << " " << c.systemError;
  }
  // The system's own text for any other error number.
  EXPECT_FALSE(StorageFailureCause(StorageError(QString(), SQLITE_IOERR, SQLITE_IOERR, ENXIO)).isEmpty());
  // Other failures name no cause.
  EXPECT_TRUE(
      StorageFailureCause(plat::DbError(QStringLiteral("UNIQUE constraint failed"), SQLITE_CONSTRAINT))
          .isEmpty());
  EXPECT_TRUE(StorageFailureCause(std::runtime_error("x")).isEmpty());
}

}  // namespace
}  // namespace dbtest
