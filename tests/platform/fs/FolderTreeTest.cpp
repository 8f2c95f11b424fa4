/*
 * Checks the two helpers that work on whole folder trees, EmptyFolder and CopyFolderTree. Each
 * test builds its trees with Put and QFile::link in a temporary directory, makes the call and
 * compares the resulting listing from Tree, which includes hidden entries and links. Links get the
 * most attention: emptying must remove them without touching their targets, while copying takes in
 * what they point to unless that leads back into the source.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "FsTestUtil.h"
#include "platform/fs/Files.h"

namespace plat::fs {
namespace {

using fstest::Get;
using fstest::Put;
using fstest::Tree;

class FolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString P(const QString& name) const { return m_dir.filePath(name); }

  QTemporaryDir m_dir;
};

TEST_F(FolderTreeTest, EmptyFolderRemovesEverythingButNeverFollowsLinks) {
  Put(P("outside/keep.txt"), "outside");
  Put(P("outside/deep/keep2.txt"), "outside too");
  Put(P("work/a.txt"), "a");
  Put(P("work/.hidden"), "h");
  Put(P("work/.cache/x/y.txt"), "y");
  Put(P("work/sub/sub2/z.txt"), "z");
  QDir().mkpath(P("work/emptysub"));
  QFile::link(P("outside"), P("work/link-to-outside"));
  QFile::link(P("outside/keep.txt"), P("work/sub/link-to-file"));
  QFile::link(P("nowhere"), P("work/dangling"));

  EmptyFolder(P("work"));

  EXPECT_TRUE(QDir(P("work")).exists());
  // Tree lists hidden entries and dangling links as well, so an empty list means that those are
  // gone too.
  EXPECT_EQ(Tree(P("work")), QStringList());
  EXPECT_EQ(Tree(P("outside")), QStringList({"deep", "deep/keep2.txt", "keep.txt"}));
  EXPECT_EQ(Get(P("outside/keep.txt")), "outside");
}

TEST_F(FolderTreeTest, EmptyFolderWithoutAFolderDoesNothing) {
  Put(P("file.txt"), "f");
  EmptyFolder("");
  EmptyFolder(P("missing"));
  EmptyFolder(P("file.txt"));
  EXPECT_EQ(Get(P("file.txt")), "f");
  EXPECT_FALSE(QFileInfo::exists(P("missing")));
}

TEST_F(FolderTreeTest, CopyFolderTreeMergesIntoTarget) {
  Put(P("src/a.txt"), "new a");
  Put(P("src/.hidden"), "h");
  Put(P("src/sub/b.txt"), "b");
  QDir().mkpath(P("src/emptysub"));
  Put(P("linked/c.txt"), "c");
  QFile::link(P("linked"), P("src/link-to-folder"));
  QFile::link(P("src"), P("src/sub/link-up"));  // back into the tree
  // Longer than the new content, so bytes left over from the old file would show in the
  // comparison.
  Put(P("dst/a.txt"), "old a, longer");
  Put(P("dst/only-in-dst.txt"), "stays");

  CopyFolderTree(P("src"), P("dst"));

  // sub/link-up is absent although link-to-folder was followed: it points to src itself, and
  // following it would copy the tree into itself without end.
  EXPECT_EQ(Tree(P("dst")), QStringList({".hidden", "a.txt", "emptysub", "link-to-folder",
                                         "link-to-folder/c.txt", "only-in-dst.txt", "sub", "sub/b.txt"}));
  EXPECT_EQ(Get(P("dst/a.txt")), "new a");
  EXPECT_EQ(Get(P("dst/only-in-dst.txt")), "stays");
  // The linked folder arrives as a real folder with its files.
  EXPECT_FALSE(QFileInfo(P("dst/link-to-folder")).isSymLink());
  EXPECT_EQ(Get(P("dst/link-to-folder/c.txt")), "c");
}

TEST_F(FolderTreeTest, CopyFolderTreeCreatesMissingTargetParents) {
  Put(P("src/a.txt"), "a");
  CopyFolderTree(P("src"), P("x/y/dst"));
  EXPECT_EQ(Get(P("x/y/dst/a.txt")), "a");
}

TEST_F(FolderTreeTest, CopyFolderTreeWithMissingSourceCreatesNothing) {
  CopyFolderTree(P("missing"), P("dst"));
  // With an empty source too, the target folder must not be made.
  CopyFolderTree("", P("dst"));
  EXPECT_FALSE(QFileInfo::exists(P("dst")));
}

}  // namespace
}  // namespace plat::fs
