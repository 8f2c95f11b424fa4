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
  EXPECT_EQ(plat::fs::WriteFailureCause(ENXIO), QStringLiteral("系统错误（错误码%1）").arg(ENXIO));
}

// A data folder on a full disk is told as one without room, not as one that takes no write.
TEST(WriteFailureTest, AFullDataFolderIsToldAsFullNotAsUnwritable) {
  EXPECT_EQ(plat::fs::DataFolderNotWritableText(QStringLiteral("/d"), plat::fs::WriteFailureCause(ENOSPC)),
            QStringLiteral("数据文件夹所在的磁盘空间已满：/d\n腾出空间之前不能保存数据"));
  EXPECT_EQ(plat::fs::DataFolderNotWritableText(QStringLiteral("/d"), plat::fs::WriteFailureCause(EROFS)),
            QStringLiteral("数据文件夹不能写入：/d\n原因：磁盘或文件夹为只读"));
}

TEST(WriteFailureTest, AFileThatCannotBeWrittenIsNamedWithItsCause) {
  QTemporaryDir dir;
  const QString inMissing = dir.filePath(QStringLiteral("missing/a.txt"));
  EXPECT_EQ(plat::fs::FileWriteFailureText(inMissing),
            QStringLiteral("无法写入文件【%1】：文件夹不存在！").arg(QDir::toNativeSeparators(inMissing)));
  const QString full = dir.filePath(QStringLiteral("a.txt"));
  EXPECT_EQ(plat::fs::FileWriteFailureText(full, ENOSPC),
            QStringLiteral("无法写入文件【%1】：磁盘空间不足！").arg(QDir::toNativeSeparators(full)));
  // Nothing found against a folder that takes writes: the file is still named.
  EXPECT_EQ(plat::fs::FileWriteFailureText(full),
            QStringLiteral("无法写入文件【%1】！").arg(QDir::toNativeSeparators(full)));
}

}  // namespace
