/*
 * Exercises the single-file helpers: existence and size queries, copying, deleting, making
 * folders, whole-file reads and writes, file identity and name handling. FilesTest lays out a
 * small folder of real files and links in a temporary directory, runs a helper on it and then
 * looks at the disk through Get and Tree. Most helpers report failure by their return value, while
 * the whole-file pair throws FileError. FileNameTest needs no disk, as it works on path strings
 * alone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "FsTestUtil.h"
#include "platform/base/AppException.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"

namespace plat::fs {
namespace {

using fstest::Get;
using fstest::Put;
using fstest::Tree;

// A folder with a 5-byte file, an empty file, a subfolder and links to each.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    Put(P("five.bin"), "12345");
    Put(P("empty.bin"), "");
    QDir().mkpath(P("sub"));
    QFile::link(P("five.bin"), P("link-file"));
    QFile::link(P("sub"), P("link-dir"));
    // Nothing named "gone" is made, so this link has no target; the identity test relies on that
    // too.
    QFile::link(P("gone"), P("link-dangling"));
  }
  QString P(const QString& name) const { return m_dir.filePath(name); }

  QTemporaryDir m_dir;
};

TEST_F(FilesTest, KindAndSizeOfEachEntry) {
  struct Case {
    const char* name;
    bool file;
    bool folder;
    qint64 size;
  };
  // Links answer for their target: link-file has the 5 bytes of five.bin and link-dir counts as a
  // folder. A size of -1 means there is no file to measure, which keeps it apart from the 0 of an
  // empty file.
  for (const Case& c :
       {Case{"five.bin", true, false, 5}, Case{"empty.bin", true, false, 0}, Case{"sub", false, true, -1},
        Case{"missing", false, false, -1}, Case{"link-file", true, false, 5},
        Case{"link-dir", false, true, -1}, Case{"link-dangling", false, false, -1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(P(c.name)), c.file);
    EXPECT_EQ(DirectoryExists(P(c.name)), c.folder);
    EXPECT_EQ(FileSize(P(c.name)), c.size);
  }
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_EQ(FileSize(""), -1);
}

TEST_F(FilesTest, CopyReplacesAnExistingTargetAndLeavesNoTemporaryFile) {
  Put(P("target.bin"), "old content that is longer");
  // Taken once the target exists, so an equal listing afterwards shows that the copy added no name
  // and lost none.
  const QStringList before = Tree(m_dir.path());
  EXPECT_TRUE(CopyFileReplace(P("five.bin"), P("target.bin")));
  EXPECT_EQ(Get(P("target.bin")), "12345");
  EXPECT_EQ(Tree(m_dir.path()), before);
  EXPECT_EQ(Get(P("five.bin")), "12345");
}

TEST_F(FilesTest, CopyCreatesTargetAndCopiesLargeFiles) {
  // 3 MiB plus 7 bytes, 3145735 in all, so a copy in power-of-two blocks ends on a short one that
  // must be written too.
  QByteArray big(3 * (1 << 20) + 7, '\0');
  for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  Put(P("big.bin"), big);
  EXPECT_TRUE(CopyFileReplace(P("big.bin"), P("sub/big-copy.bin")));
  EXPECT_EQ(Get(P("sub/big-copy.bin")), big);
}

TEST_F(FilesTest, FailedCopyLeavesTargetAlone) {
  Put(P("target.bin"), "old");
  EXPECT_FALSE(CopyFileReplace(P("missing"), P("target.bin")));
  // A folder as the source fails just as a missing one does, and the target must keep its old
  // bytes both times.
  EXPECT_FALSE(CopyFileReplace(P("sub"), P("target.bin")));
  EXPECT_EQ(Get(P("target.bin")), "old");
  // A target folder that cannot exist (its parent is a file).
  EXPECT_FALSE(CopyFileReplace(P("five.bin"), P("five.bin/x")));
}

TEST_F(FilesTest, DeleteRemovesFilesAndLinksButNoFolder) {
  // The links go first, while their targets still exist, so the checks that follow can tell
  // removing a link from removing what it points to.
  EXPECT_TRUE(DeleteFile(P("link-dir")));
  EXPECT_TRUE(DirectoryExists(P("sub")));
  EXPECT_TRUE(DeleteFile(P("link-file")));
  EXPECT_TRUE(FileExists(P("five.bin")));
  EXPECT_TRUE(DeleteFile(P("five.bin")));
  EXPECT_FALSE(FileExists(P("five.bin")));
  EXPECT_FALSE(DeleteFile(P("sub")));
  EXPECT_TRUE(DirectoryExists(P("sub")));
  EXPECT_FALSE(DeleteFile(P("missing")));
}

TEST_F(FilesTest, ForceDirectoriesMakesEveryParent) {
  EXPECT_TRUE(ForceDirectories(P("a/b/c")));
  EXPECT_TRUE(DirectoryExists(P("a/b/c")));
  // Asking again for a folder that is already there counts as success.
  EXPECT_TRUE(ForceDirectories(P("a/b/c")));
  EXPECT_FALSE(ForceDirectories(P("five.bin/x")));
  EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FilesTest, WholeFileRoundTrip) {
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end: 2 + 2 + 7 = 11 bytes.
  const QByteArray data("\x00\xFF\r\n binary", 11);
  WriteWholeFile(P("whole.bin"), data);
  EXPECT_EQ(ReadWholeFile(P("whole.bin")), data);
  // Shorter than the 11 bytes before it, so a write that did not cut the file would leave old
  // bytes at the end.
  WriteWholeFile(P("whole.bin"), "short");
  EXPECT_EQ(ReadWholeFile(P("whole.bin")), "short");
  EXPECT_EQ(ReadWholeFile(P("empty.bin")), QByteArray());
}

TEST_F(FilesTest, WholeFileFailuresRaiseFileError) {
  try {
    ReadWholeFile(P("missing"));
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    // Just the fixed start of the message is compared; what comes after it is left open.
    EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + P("missing") + "\". ")) << e.what();
  }
  EXPECT_THROW(ReadWholeFile(P("sub")), FileError);
  try {
    WriteWholeFile(P("five.bin/x"), "data");
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + P("five.bin/x") + "\". ")) << e.what();
  }
}

// A link, a hard link and a descriptor kept over a rename name one file; a
// copy, a file put in its place and nothing at all do not.
TEST_F(FilesTest, OneFileWhateverItsNameAndNoneForAnother) {
  ASSERT_EQ(::link(QFile::encodeName(P("five.bin")).constData(), QFile::encodeName(P("hard")).constData()),
            0);
  ASSERT_TRUE(QFile::copy(P("five.bin"), P("copy.bin")));
  // Opened before the rename, so the descriptor stays with the file itself while its name changes.
  const int fd = ::open(QFile::encodeName(P("empty.bin")).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(QFile::rename(P("empty.bin"), P("renamed.bin")));
  // The first file still exists as renamed.bin, so this new one cannot share its identity although
  // it has the old name.
  Put(P("empty.bin"), "new");
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Equal names are not enough: "gone" does not match itself, as there is no file to identify. A
  // copy with equal bytes is another file, while a hard link is the same one.
  const Case cases[] = {
      {"five.bin", "five.bin", true},  {"five.bin", "link-file", true}, {"five.bin", "hard", true},
      {"five.bin", "copy.bin", false}, {"gone", "gone", false},         {"link-dangling", "gone", false},
      {"five.bin", "gone", false},     {"sub", "link-dir", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(P(c.a), P(c.b)), c.same) << c.a << " " << c.b;
  }
  EXPECT_TRUE(SameFile(fd, P("renamed.bin")));
  EXPECT_FALSE(SameFile(fd, P("empty.bin"))) << "another file took the old name";
  EXPECT_FALSE(IdentityAt(P("gone")).has_value());
  ::close(fd);
  // This holds as long as nothing else opens a file after the close, since the system may hand out
  // the freed number again.
  EXPECT_FALSE(SameFile(fd, P("renamed.bin"))) << "a closed descriptor names nothing";
}

TEST(FileNameTest, ExtractAndChangeExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* jpg;
  };
  // A dot counts as the start of an extension only after the last slash, so b.d stays whole, and
  // the last dot wins in archive.tar.gz. The name .hidden is all extension and becomes .jpg.
  // Backslash and colon are ordinary characters of a name here.
  for (const Case& c :
       {Case{"/a/b/photo.png", "photo.png", "/a/b/photo.jpg"},
        Case{"/a/b.d/photo", "photo", "/a/b.d/photo.jpg"},
        Case{"/a/b/archive.tar.gz", "archive.tar.gz", "/a/b/archive.tar.jpg"}, Case{"/a/b/", "", "/a/b/.jpg"},
        Case{"name.txt", "name.txt", "name.jpg"}, Case{"/a/c:\\x.png", "c:\\x.png", "/a/c:\\x.jpg"},
        Case{"/a/.hidden", ".hidden", "/a/.jpg"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ChangeFileExt(c.path, ".jpg"), c.jpg);
  }
}

}  // namespace
}  // namespace plat::fs
