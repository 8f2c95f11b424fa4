#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/os/VerifiedCopy.h"

namespace {

// A folder keeps its entries private when no account but this one or root
// may rename them, on every folder of its path: each mode in turn on the
// parent of the folder checked (0755 around it), with its owner.
TEST(PrivateFolder, EveryFolderOnThePathIsThisAccountsOrRootsAndWritableByNoOtherUnlessSticky) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString parent = dir.filePath(QStringLiteral("parent"));
  const QString folder = parent + QStringLiteral("/tmp");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  const struct {
    mode_t mode;
    bool kept;
  } cases[] = {
      {0700, true},  {0755, true},  {0775, false}, {0770, false}, {0730, false},
      {0757, false}, {0703, false}, {01777, true}, {01770, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), c.mode), 0);
    EXPECT_EQ(plat::os::FolderKeepsEntriesPrivate(folder), c.kept) << std::oct << c.mode;
  }
  ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0755), 0);
  EXPECT_TRUE(plat::os::FolderKeepsEntriesPrivate(folder));
  EXPECT_FALSE(plat::os::FolderKeepsEntriesPrivate(parent + QStringLiteral("/missing")));
  if (::geteuid() == 0) {
    // Another account's folder on the path may be renamed by that account.
    ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 65534, 65534), 0);
    EXPECT_FALSE(plat::os::FolderKeepsEntriesPrivate(folder));
    ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 0, 0), 0);
  }
}

}  // namespace
