// Whether a folder takes a write, and the cause when it does not.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/fs/WriteFailure.h"
#include "support/FileWritesRefused.h"

namespace {

using plat::fs::FolderWriteFailure;

TEST(WriteFailureTest, AFolderThatTakesAWriteIsLeftAsItWas) {
  QTemporaryDir dir;
  EXPECT_EQ(FolderWriteFailure(dir.path()), QString());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(WriteFailureTest, AFolderThatRefusesAWriteNamesTheCause) {
  QTemporaryDir dir;
  EXPECT_EQ(FolderWriteFailure(dir.filePath(QStringLiteral("missing"))), QStringLiteral("文件夹不存在"));
  {
    testsupport::FileWritesRefused refused;  // as on a full disk
    EXPECT_EQ(FolderWriteFailure(dir.path()), QStringLiteral("文件大小超出系统限制"));
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the test file is removed";
}

TEST(WriteFailureTest, CausesInTheOperatorsWords) {
  EXPECT_EQ(plat::fs::WriteFailureCause(0), QString());
  EXPECT_EQ(plat::fs::WriteFailureCause(ENOSPC), QStringLiteral("磁盘空间不足"));
  EXPECT_EQ(plat::fs::WriteFailureCause(EROFS), QStringLiteral("磁盘或文件夹为只读"));
  EXPECT_EQ(plat::fs::WriteFailureCause(EACCES), QStringLiteral("没有写入权限"));
  EXPECT_FALSE(plat::fs::WriteFailureCause(ENXIO).isEmpty());
}

}  // namespace
