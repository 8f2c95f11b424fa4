// What a run makes in a folder other accounts may reach: new, private whatever
// the umask, and what it finds there removed only when provably its own leftover.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <vector>

#include "FsTestUtil.h"
#include "platform/fs/NewEntries.h"

namespace {

using namespace plat::fs;

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Under any umask a new file is 0600 and a new folder 0700, each under a name
// of its own, held while its descriptor is open.
TEST(NewEntriesTest, NewEntriesAreTheAccountsAloneWhateverTheUmask) {
  QTemporaryDir dir;
  std::vector<HeldEntry> held;
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
    SCOPED_TRACE(mask);
    const mode_t previous = ::umask(mask);
    held.push_back(CreateNewFile(dir.path(), QStringLiteral("a.zip."), QStringLiteral(".part")));
    held.push_back(CreateNewFolder(dir.path(), QStringLiteral(".T_Zip-")));
    ::umask(previous);
    const HeldEntry& file = held[held.size() - 2];
    const HeldEntry& folder = held.back();
    ASSERT_TRUE(file.Made() && folder.Made());
    EXPECT_EQ(ModeOf(file.Path()), mode_t(0600));
    EXPECT_EQ(ModeOf(folder.Path()), mode_t(0700));
    EXPECT_TRUE(folder.Path().endsWith(QLatin1Char('/')));
  }
  EXPECT_EQ(fstest::Tree(dir.path()).size(), 6) << "each under a name of its own";
  EXPECT_EQ(RemoveEndedRunsLeftovers(dir.path(), [](const QString&) { return true; }), 0) << "held, in use";
  held.clear();
  EXPECT_EQ(RemoveEndedRunsLeftovers(dir.path(), [](const QString&) { return true; }), 6) << "let go";
}

// Where another account may rename entries, the name looked at need not be
// the entry removed: nothing is removed there.
TEST(NewEntriesTest, NothingIsRemovedWhereOthersCanChangeTheFolder) {
  QTemporaryDir dir;
  const QString open = dir.filePath(QStringLiteral("open"));
  fstest::Put(open + QStringLiteral("/.T_Zip-Ab12Cd/staged"), "left by a killed run");
  ::chmod(QFile::encodeName(open).constData(), 0777);
  const auto leftover = [](const QString& name) { return name.startsWith(QLatin1String(".T_Zip-")); };

  EXPECT_EQ(RemoveEndedRunsLeftovers(open, leftover), 0);
  EXPECT_TRUE(FolderOpenToOthers(open).has_value());
  ::chmod(QFile::encodeName(open).constData(), 01777);
  EXPECT_FALSE(FolderOpenToOthers(open).has_value()) << "a sticky folder keeps entries to their owners";
  EXPECT_EQ(RemoveEndedRunsLeftovers(open, leftover), 1);
  EXPECT_EQ(fstest::Tree(open), QStringList());
}

// A name another account holds is never replaced; one of this account's is.
TEST(NewEntriesTest, AFileTakesANameOnlyWhereNoOtherAccountHoldsIt) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("backup.zip"));
  const QString victim = dir.filePath(QStringLiteral("victim"));
  fstest::Put(victim, "kept");
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(target).constData()), 0);
  ASSERT_EQ(::lchown(QFile::encodeName(target).constData(), 65534, 65534), 0);
  fstest::Put(dir.filePath(QStringLiteral("new")), "archive");

  uid_t owner = 0;
  EXPECT_EQ(HolderOfName(target), NameHolder::AnotherAccount);
  EXPECT_EQ(PlaceFile(dir.filePath(QStringLiteral("new")), target, &owner), EEXIST);
  EXPECT_EQ(owner, uid_t(65534));
  EXPECT_EQ(fstest::Get(victim), QByteArray("kept"));

  ASSERT_EQ(::lchown(QFile::encodeName(target).constData(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(PlaceFile(dir.filePath(QStringLiteral("new")), target), 0) << "our own link is replaced";
  EXPECT_EQ(fstest::Get(victim), QByteArray("kept")) << "never followed";
  EXPECT_EQ(fstest::Get(target), QByteArray("archive"));
  fstest::Put(dir.filePath(QStringLiteral("newer")), "archive 2");
  EXPECT_EQ(PlaceFile(dir.filePath(QStringLiteral("newer")), dir.filePath(QStringLiteral("free.zip"))), 0);
  EXPECT_EQ(fstest::Get(dir.filePath(QStringLiteral("free.zip"))), QByteArray("archive 2"));
}

}  // namespace
