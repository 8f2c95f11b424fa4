// Backup archives as other tools read them, and extraction that never writes
// outside its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "ZipCentralDirectory.h"
#include "platform/archive/Crc32.h"
#include "platform/archive/ZipEntryCount.h"
#include "platform/archive/ZipEntryName.h"
#include "platform/archive/ZipReader.h"
#include "platform/archive/ZipWriter.h"
#include "platform/base/AppException.h"
#include "support/FilesBelow.h"
#include "support/HandZip.h"
#include "support/ManyEntryArchive.h"
#include "support/MissingTool.h"

namespace plat::archive {
namespace {

using ziptest::CentralDirectory;
using ziptest::RunTool;

void Put(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
}

QByteArray Get(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using testsupport::FilesBelow;

class ZipArchiveTest : public ::testing::Test {
 protected:
  QString P(const QString& name) const { return m_dir.filePath(name); }

  // An archive written with libzip directly: (name, data, unix mode) per entry.
  struct RawEntry {
    QByteArray name;
    QByteArray data;
    unsigned mode = S_IFREG | 0644;
  };
  void WriteRaw(const QString& path, const std::vector<RawEntry>& entries) {
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const RawEntry& e : entries) {
      zip_source_t* src = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
      const zip_int64_t index = zip_file_add(zip, e.name.constData(), src, ZIP_FL_ENC_RAW);
      ASSERT_GE(index, 0) << e.name.constData();
      zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(e.mode) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
  }

  QTemporaryDir m_dir;
};

TEST_F(ZipArchiveTest, FolderRoundTripKeepsChineseNamesAndFlagsThemForOtherTools) {
  Put(P("stage/26.1_出纳_手动备份_20240115093012_data.bak"), QByteArray(300000, 'd'));
  Put(P("stage/Print/收入单.fr3"), "<report/>");
  Put(P("stage/Print/子目录/支出单.fr3"), "<report kind='2'/>");
  Put(P("stage/.hidden"), "h");
  QDir().mkpath(P("stage/empty folder"));
  Put(P("backup.zip"), "an older archive of the same name");

  ZipDirectoryContents(P("backup.zip"), P("stage"));

  const QStringList expected = {".hidden", "26.1_出纳_手动备份_20240115093012_data.bak",
                                "Print/子目录/支出单.fr3", "Print/收入单.fr3"};
  ASSERT_TRUE(ZipReader::IsValid(P("backup.zip")));
  const ZipReader reader(P("backup.zip"));
  QStringList names;
  for (int i = 0; i < reader.FileCount(); ++i) names << reader.FileName(i);
  names.sort();
  EXPECT_EQ(names.join('|'), expected.join('|'));

  // As stored: Deflate, no folder entries, UTF-8 flag (bit 11) on every non-ASCII name.
  const auto central = CentralDirectory(P("backup.zip"));
  ASSERT_EQ(central.size(), size_t(4));
  for (const auto& e : central) {
    EXPECT_EQ(e.method, 8) << e.rawName.constData();
    EXPECT_FALSE(e.rawName.endsWith('/'));
    const bool ascii = QString::fromUtf8(e.rawName) == QString::fromLatin1(e.rawName);
    if (!ascii) {
      EXPECT_TRUE(e.flags & 0x0800) << e.rawName.constData();
    }
  }

  // Info-ZIP reads the same names and finds every entry intact.
  const QByteArray listing = RunTool(QStringLiteral("unzip"), {QStringLiteral("-l"), P("backup.zip")});
  const QByteArray names1 = RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), P("backup.zip")});
  const QByteArray test = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), P("backup.zip")});
  if (listing.isNull() || names1.isNull()) SKIP_OR_FAIL_MISSING_TOOL() << "Info-ZIP is not installed";
  for (const QString& name : expected) EXPECT_TRUE(listing.contains(name.toUtf8())) << name.toStdString();
  QStringList zipinfoNames = QString::fromUtf8(names1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  zipinfoNames.sort();
  EXPECT_EQ(zipinfoNames.join('|'), expected.join('|'));
  EXPECT_TRUE(test.contains("No errors detected")) << test.constData();

  ZipReader(P("backup.zip")).ExtractZipFile(P("out"));
  EXPECT_EQ(FilesBelow(P("out")).join('|'), expected.join('|'));
  EXPECT_EQ(Get(P("out/26.1_出纳_手动备份_20240115093012_data.bak")), QByteArray(300000, 'd'));
  EXPECT_EQ(Get(P("out/Print/子目录/支出单.fr3")), "<report kind='2'/>");
}

// Entries named by the predicate go in stored (method 0) at their own size,
// the rest deflated; both kinds read back byte for byte, by us and Info-ZIP.
TEST_F(ZipArchiveTest, NamedEntriesAreStoredAndTheRestDeflated) {
  QByteArray noise(200000, Qt::Uninitialized);
  quint32 x = 12345;
  for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);  // does not compress
  Put(P("stage/26.1_出纳_手动备份_20240115093012_data.bak"), noise);
  Put(P("stage/Print/收入单.fr3"), QByteArray(50000, 'r'));

  ZipDirectoryContents(P("backup.zip"), P("stage"),
                       [](const QString& name) { return name.endsWith(QStringLiteral("_data.bak")); });

  const auto central = CentralDirectory(P("backup.zip"));
  ASSERT_EQ(central.size(), size_t(2));
  for (const auto& e : central) {
    const bool data = e.rawName.endsWith("_data.bak");
    EXPECT_EQ(e.method, data ? 0 : 8) << e.rawName.constData();
  }
  EXPECT_LT(QFileInfo(P("backup.zip")).size(), noise.size() + 2000);  // the text deflated, the noise as is
  ZipReader(P("backup.zip")).ExtractZipFile(P("out"));
  EXPECT_EQ(Get(P("out/26.1_出纳_手动备份_20240115093012_data.bak")), noise);
  EXPECT_EQ(Get(P("out/Print/收入单.fr3")), QByteArray(50000, 'r'));
  const QByteArray test = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), P("backup.zip")});
  if (test.isNull()) GTEST_SKIP() << "Info-ZIP is not installed";
  EXPECT_TRUE(test.contains("No errors detected")) << test.constData();
}

// A stored entry whose first bytes come after the rest (a data file whose
// first page is rewritten once it is copied): the archive holds the new head
// and the old rest, with the checksum of both, before and after other entries.
TEST_F(ZipArchiveTest, AStoredEntryWhoseHeadComesLaterReadsBackWhole) {
  QByteArray body(3 * 1024 * 1024 + 77, Qt::Uninitialized);
  quint32 x = 777;
  for (char& c : body) c = char((x = x * 1103515245u + 12345u) >> 24);
  Put(P("source.bin"), body);
  Put(P("stage/Print/收入单.fr3"), QByteArray(5000, 'r'));
  QByteArray head(4096, 'H');
  QByteArray expected = head + body.mid(head.size());

  WriteZipArchive(P("backup.zip"), [&](ZipStreamWriter& writer) {
    QFile source(P("source.bin"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    writer.AddStoredWithLaterHead(QStringLiteral("26.1_出纳_data.bak"), source.handle(), body.size(),
                                  head.size(), 0);
    AddFolderContents(writer, P("stage/Print"), QStringLiteral("Print/"));
    // Without its head the archive cannot be finished.
    EXPECT_THROW(writer.WriteStoredHead(QByteArray(10, 'x')), FileError);
    writer.WriteStoredHead(head);
  });

  const auto central = CentralDirectory(P("backup.zip"));
  ASSERT_EQ(central.size(), size_t(2));
  EXPECT_EQ(central[0].method, 0);
  EXPECT_EQ(central[1].method, 8);
  ZipReader(P("backup.zip")).ExtractZipFile(P("out"));
  EXPECT_EQ(Get(P("out/26.1_出纳_data.bak")), expected);
  EXPECT_EQ(Get(P("out/Print/收入单.fr3")), QByteArray(5000, 'r'));
  const QByteArray test = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), P("backup.zip")});
  if (test.isNull()) SKIP_OR_FAIL_MISSING_TOOL() << "Info-ZIP is not installed";
  EXPECT_TRUE(test.contains("No errors detected")) << test.constData();

  // An archive on another file system (where the kernel does not copy
  // between the two) is written through the buffer, with the same result.
  QTemporaryDir memory(QStringLiteral("/dev/shm/zipXXXXXX"));
  if (memory.isValid()) {
    const QString other = memory.filePath(QStringLiteral("backup.zip"));
    WriteZipArchive(other, [&](ZipStreamWriter& writer) {
      QFile source(P("source.bin"));
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      writer.AddStoredWithLaterHead(QStringLiteral("a.bak"), source.handle(), body.size(), head.size(), 0);
      writer.WriteStoredHead(head);
    });
    ZipReader(other).ExtractZipFile(memory.filePath(QStringLiteral("out")));
    EXPECT_EQ(Get(memory.filePath(QStringLiteral("out/a.bak"))), expected);
  }

  // A fill that fails leaves nothing: no archive, no partial file.
  EXPECT_THROW(WriteZipArchive(P("other.zip"),
                               [&](ZipStreamWriter& writer) {
                                 QFile source(P("source.bin"));
                                 ASSERT_TRUE(source.open(QIODevice::ReadOnly));
                                 writer.AddStoredWithLaterHead(QStringLiteral("a.bak"), source.handle(),
                                                               body.size(), head.size(), 0);
                               }),
               FileError);
  EXPECT_FALSE(QFileInfo::exists(P("other.zip")));
  EXPECT_FALSE(QFileInfo::exists(PartialArchivePath(P("other.zip"))));
}

// A stored entry whose rest's checksum a caller gives with the head (it read
// those bytes already): the archive carries that checksum, as a reader that
// verifies it shows; a wrong one is refused by every reader, a missing one
// finishes no archive, and where the writer reads the bytes itself (another
// file system) a given checksum that differs is a file that changed.
TEST_F(ZipArchiveTest, AStoredEntryWhoseChecksumIsGivenCarriesIt) {
  QByteArray body(2 * 1024 * 1024 + 4096, Qt::Uninitialized);
  quint32 x = 99;
  for (char& c : body) c = char((x = x * 1103515245u + 12345u) >> 24);
  Put(P("source.bin"), body);
  const QByteArray head(65536, 'H');
  const QByteArray rest = body.mid(head.size());
  const quint32 restCrc = Crc32Reference(0, rest.constData(), size_t(rest.size()));
  const auto write = [&](const QString& path, std::optional<quint32> given) {
    WriteZipArchive(path, [&](ZipStreamWriter& writer) {
      QFile source(P("source.bin"));
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      writer.AddStoredWithLaterHead(QStringLiteral("data.bak"), source.handle(), body.size(), head.size(), 0,
                                    {}, true);
      writer.WriteStoredHead(head, given);
    });
  };

  write(P("given.zip"), restCrc);
  ZipReader(P("given.zip")).ExtractZipFile(P("given"));
  EXPECT_EQ(Get(P("given/data.bak")), head + rest);
  const QByteArray test = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), P("given.zip")});
  if (test.isNull()) SKIP_OR_FAIL_MISSING_TOOL() << "Info-ZIP is not installed";
  EXPECT_TRUE(test.contains("No errors detected")) << test.constData();

  // Written as given, not taken again from the bytes copied.
  write(P("wrong.zip"), restCrc ^ 1);
  EXPECT_THROW(ZipReader(P("wrong.zip")).ExtractZipFile(P("wrong")), ExtractError);

  EXPECT_THROW(write(P("missing.zip"), std::nullopt), FileError);
  EXPECT_FALSE(QFileInfo::exists(P("missing.zip")));

  QTemporaryDir memory(QStringLiteral("/dev/shm/zipXXXXXX"));
  if (memory.isValid()) {
    write(memory.filePath(QStringLiteral("given.zip")), restCrc);
    ZipReader(memory.filePath(QStringLiteral("given.zip")))
        .ExtractZipFile(memory.filePath(QStringLiteral("out")));
    EXPECT_EQ(Get(memory.filePath(QStringLiteral("out/data.bak"))), head + rest);
    EXPECT_THROW(write(memory.filePath(QStringLiteral("changed.zip")), restCrc ^ 1), FileError);
  }
}

// The archive goes to the disk a few MiB at a time while entries are copied:
// a stored entry that follows a file still being written (a backup's data
// file) and a stored file read through the buffer, each over several of those
// steps, read back whole with their checksums.
TEST_F(ZipArchiveTest, EntriesOverManyFlushStepsReadBackWhole) {
  QByteArray body(21 * 1024 * 1024 + 77, Qt::Uninitialized);
  quint32 x = 4242;
  for (char& c : body) c = char((x = x * 1103515245u + 12345u) >> 24);
  Put(P("stage/styles.bin"), body.right(17 * 1024 * 1024 + 5));
  QFile source(P("source.bin"));
  ASSERT_TRUE(source.open(QIODevice::ReadWrite | QIODevice::NewOnly));
  std::atomic<qint64> inPlace{0};
  std::thread grower([&] {
    QFile out(P("source.bin"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
      inPlace = -1;
      return;
    }
    for (qint64 at = 0; at < body.size(); at += 1 << 20) {
      const qint64 n = std::min<qint64>(1 << 20, body.size() - at);
      if (out.write(body.constData() + at, n) != n || !out.flush()) {
        inPlace = -1;
        return;
      }
      inPlace = at + n;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto ready = [&](qint64 end) {
    while (inPlace >= 0 && inPlace < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return inPlace >= 0;
  };
  const QByteArray head(4096, 'H');
  EXPECT_NO_THROW(WriteZipArchive(P("backup.zip"), [&](ZipStreamWriter& writer) {
    writer.AddStoredWithLaterHead(QStringLiteral("data.bak"), source.handle(), body.size(), head.size(), 0,
                                  ready);
    writer.WriteStoredHead(head);
    writer.AddFile(QStringLiteral("Print/styles.bin"), P("stage/styles.bin"), true);
  }));
  grower.join();

  const auto central = CentralDirectory(P("backup.zip"));
  ASSERT_EQ(central.size(), size_t(2));
  EXPECT_EQ(central[0].method, 0);
  EXPECT_EQ(central[1].method, 0);
  ZipReader(P("backup.zip")).ExtractZipFile(P("out"));
  EXPECT_TRUE(Get(P("out/data.bak")) == head + body.mid(head.size()));
  EXPECT_TRUE(Get(P("out/Print/styles.bin")) == body.right(17 * 1024 * 1024 + 5));
  const QByteArray test = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), P("backup.zip")});
  if (test.isNull()) SKIP_OR_FAIL_MISSING_TOOL() << "Info-ZIP is not installed";
  EXPECT_TRUE(test.contains("No errors detected")) << test.constData();
}

// An entry larger than 4 GiB and an entry that starts beyond 4 GiB: the
// writer's ZIP64 records are read back by our reader and by libzip, with the
// checksum of every byte. The source is sparse; the archive takes 4 GiB of
// disk while the case runs.
TEST_F(ZipArchiveTest, EntriesBeyondFourGiBAreWrittenWithZip64AndReadBack) {
  const qint64 big = (qint64(1) << 32) + 4097;
  {
    QFile source(P("big.bin"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    ASSERT_TRUE(source.resize(big));
    for (const qint64 at : {qint64(0), (qint64(1) << 32) - 3, big - 9}) {
      ASSERT_TRUE(source.seek(at));
      ASSERT_EQ(source.write("marker-", 7), 7);
    }
  }
  Put(P("stage/after.txt"), "written after four GiB");
  WriteZipArchive(P("big.zip"), [&](ZipStreamWriter& writer) {
    writer.AddFile(QStringLiteral("26.1_data.bak"), P("big.bin"), true);
    writer.AddFile(QStringLiteral("after.txt"), P("stage/after.txt"), false);
  });
  EXPECT_GT(QFileInfo(P("big.zip")).size(), big);

  const ZipReader reader(P("big.zip"));
  ASSERT_EQ(reader.FileCount(), 2);
  EXPECT_EQ(reader.FileName(0), QStringLiteral("26.1_data.bak"));
  EXPECT_EQ(reader.FileName(1), QStringLiteral("after.txt"));
  EXPECT_EQ(reader.UncompressedSize(), big + 22);

  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(P("big.zip")).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  ASSERT_NE(zip, nullptr) << "libzip refuses the archive: " << code;
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(zip, 0, 0, &stat), 0);
  EXPECT_EQ(qint64(stat.size), big);
  EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
  // Every byte of the large entry, so that libzip checks its checksum.
  zip_file_t* entry = zip_fopen_index(zip, 0, 0);
  ASSERT_NE(entry, nullptr);
  QByteArray chunk(8 << 20, Qt::Uninitialized);
  qint64 total = 0;
  QByteArray last;
  for (;;) {
    const zip_int64_t n = zip_fread(entry, chunk.data(), zip_uint64_t(chunk.size()));
    ASSERT_GE(n, 0) << zip_error_strerror(zip_file_get_error(entry));
    if (n == 0) break;
    total += n;
    last = chunk.left(int(n)).right(9);
  }
  EXPECT_EQ(zip_fclose(entry), 0);
  EXPECT_EQ(total, big);
  EXPECT_EQ(last, QByteArray("marker-\0\0", 9));
  // The small entry's local header lies beyond 4 GiB.
  zip_file_t* after = zip_fopen(zip, "after.txt", 0);
  ASSERT_NE(after, nullptr);
  char text[64] = {};
  EXPECT_EQ(zip_fread(after, text, sizeof text), 22);
  EXPECT_EQ(QByteArray(text), QByteArray("written after four GiB"));
  zip_fclose(after);
  zip_close(zip);
  QFile::remove(P("big.zip"));
}

TEST_F(ZipArchiveTest, EmptyFolderGivesAValidEmptyArchive) {
  QDir().mkpath(P("stage"));
  ZipDirectoryContents(P("empty.zip"), P("stage"));
  ASSERT_TRUE(ZipReader::IsValid(P("empty.zip")));
  EXPECT_EQ(ZipReader(P("empty.zip")).FileCount(), 0);
}

TEST_F(ZipArchiveTest, WriteFailuresRaiseAndLeaveNoArchive) {
  Put(P("stage/a.txt"), "a");
  Put(P("not-a-folder"), "a file where a folder should be");
  // The target's folder is a file: the archive cannot be written.
  EXPECT_THROW(ZipDirectoryContents(P("not-a-folder/backup.zip"), P("stage")), FileError);
  // A file in the folder that cannot be read (a dangling link): the archive
  // already at the target stays as it was.
  QFile::link(P("nowhere"), P("stage/dangling.txt"));
  Put(P("backup.zip"), "old");
  EXPECT_THROW(ZipDirectoryContents(P("backup.zip"), P("stage")), FileError);
  QFile old(P("backup.zip"));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old"));
  // A missing folder.
  EXPECT_THROW(ZipDirectoryContents(P("other.zip"), P("missing")), FileError);
  EXPECT_FALSE(QFileInfo::exists(P("other.zip")));
  // Nothing beside the target either (no temporary files left).
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{"backup.zip", "not-a-folder"}));
}

TEST_F(ZipArchiveTest, ExtractionNeverWritesOutsideItsFolder) {
  const QByteArray absolute = QFile::encodeName(P("absolute.txt"));
  WriteRaw(P("evil.zip"), {
                              {"../escaped.txt", "x"},
                              {absolute, "x"},
                              {"C:\\windows.txt", "x"},
                              {"a\\..\\..\\backslash.txt", "x"},
                              {"sub/./dot.txt", "x"},
                              {"link", "../", S_IFLNK | 0777},
                              {"link/through-link.txt", "x"},
                              {"good/file.txt", "kept"},
                              {"Print\\legacy.fr3", "windows separators"},
                          });
  ZipReader reader(P("evil.zip"));
  EXPECT_EQ(reader.FileCount(), 9);
  reader.ExtractZipFile(P("dest/inner"));

  // The link entry is not made, so the name below it lands in a real folder.
  EXPECT_EQ(FilesBelow(P("dest")).join(' '),
            QStringLiteral("inner/Print/legacy.fr3 inner/good/file.txt inner/link/through-link.txt"));
  EXPECT_FALSE(QFileInfo(P("dest/inner/link")).isSymLink());
  EXPECT_EQ(Get(P("dest/inner/good/file.txt")), "kept");
  EXPECT_FALSE(QFileInfo::exists(P("dest/escaped.txt")));
  EXPECT_FALSE(QFileInfo::exists(P("escaped.txt")));
  EXPECT_FALSE(QFileInfo::exists(P("absolute.txt")));
  EXPECT_FALSE(QFileInfo::exists(P("backslash.txt")));
  EXPECT_FALSE(QFileInfo::exists(P("dest/through-link.txt")));
}

TEST_F(ZipArchiveTest, ExtractionDoesNotFollowALinkAlreadyInTheFolder) {
  QDir().mkpath(P("outside"));
  QDir().mkpath(P("dest"));
  QFile::link(P("outside"), P("dest/Print"));
  WriteRaw(P("a.zip"), {{"Print/a.fr3", "x"}});
  ZipReader(P("a.zip")).ExtractZipFile(P("dest"));
  EXPECT_TRUE(QDir(P("outside")).isEmpty());
}

TEST_F(ZipArchiveTest, NamesWithoutTheUtf8FlagAreReadAsCodePage936) {
  WriteRaw(P("gbk.zip"), {{QByteArray("\xca\xd5\xc8\xeb.fr3"), "x"}, {"plain.bak", "y"}});  // 收入.fr3 in GBK
  const ZipReader reader(P("gbk.zip"));
  EXPECT_EQ(reader.FileName(0), QStringLiteral("收入.fr3"));
  EXPECT_EQ(reader.FileName(1), QStringLiteral("plain.bak"));
}

TEST_F(ZipArchiveTest, ValidityOfDamagedAndMissingFiles) {
  Put(P("stage/data.bak"), QByteArray(100000, 'q'));
  ZipDirectoryContents(P("good.zip"), P("stage"));
  const QByteArray good = Get(P("good.zip"));
  Put(P("truncated.zip"), good.left(good.size() - 30));
  Put(P("text.zip"), "this is no archive");
  Put(P("empty.zip"), "");

  EXPECT_TRUE(ZipReader::IsValid(P("good.zip")));
  EXPECT_FALSE(ZipReader::IsValid(P("truncated.zip")));
  EXPECT_FALSE(ZipReader::IsValid(P("text.zip")));
  EXPECT_THROW(ZipReader::IsValid(P("missing.zip")), FileError);
  EXPECT_THROW(ZipReader(P("truncated.zip")), FileError);
}

// The count comes from the end records, the ZIP64 one through its locator,
// and from the directory's headers only where the classic record may have
// kept it modulo 65536 (then at most limit + 1 of them are counted).
TEST_F(ZipArchiveTest, EntriesAreCountedFromTheEndRecordsBeforeOpening) {
  using testsupport::EntryCountRecord;
  using testsupport::ManyEntryArchive;
  WriteRaw(P("three.zip"), {{"a.bak", "a"}, {"Print/b.fr3", "b"}, {"Print/c.fr3", "c"}});
  Put(P("text.zip"), QByteArray(100, 't'));
  Put(P("tiny.zip"), "PK");
  Put(P("plain.zip"), ManyEntryArchive(12, EntryCountRecord::Plain));
  Put(P("zip64.zip"), ManyEntryArchive(100000, EntryCountRecord::Zip64));
  Put(P("million.zip"), ManyEntryArchive(2, EntryCountRecord::Zip64, 1000000));
  Put(P("wrapped.zip"), ManyEntryArchive(65536 + 5, EntryCountRecord::Modulo65536));
  // Six end records (five in the first one's comment) over one directory of
  // 9,000 entries: a reader would parse it six times.
  QByteArray echoed = ManyEntryArchive(9000, EntryCountRecord::Plain);
  QByteArray end = echoed.right(22);
  echoed[echoed.size() - 2] = char(5 * 22);
  for (int i = 0; i < 5; ++i) echoed += end;
  Put(P("echoed.zip"), echoed);
  const struct Case {
    const char* name;
    qint64 limit, count;
    bool atLeast;
  } cases[] = {
      {"three.zip", 10000, 3, false},      {"text.zip", 10000, -1, false},
      {"tiny.zip", 10000, -1, false},      {"plain.zip", 10000, 12, false},
      {"zip64.zip", 10000, 100000, false}, {"million.zip", 10000, 1000000, false},
      {"wrapped.zip", 10000, 10001, true}, {"wrapped.zip", 70000, 65541, false},
      {"echoed.zip", 10000, 10001, true},  {"echoed.zip", 70000, 9000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    const ZipEntryCount counted = CountZipEntries(P(QString::fromLatin1(c.name)), c.limit);
    EXPECT_EQ(counted.count, c.count);
    EXPECT_EQ(counted.atLeast, c.atLeast);
  }
  // What libzip makes of the same files, where it opens them at all.
  EXPECT_EQ(ZipReader(P("plain.zip")).FileCount(), 12);
  EXPECT_EQ(ZipReader(P("wrapped.zip")).FileCount(), 65541);
  EXPECT_THROW(CountZipEntries(P("missing.zip"), 10000), FileError);
  EXPECT_FALSE(ZipReader::OpenIfValid(P("text.zip")).has_value());
  EXPECT_EQ(ZipReader::OpenIfValid(P("three.zip"))->FileCount(), 3);
  EXPECT_THROW(ZipReader::OpenIfValid(P("missing.zip")), FileError);
}

// A directory that lies about the sizes: a sum that wraps (it would pass any
// free-space check) or a size past 63 bits is no size at all, and sizes that
// add up are summed as they are.
TEST_F(ZipArchiveTest, DeclaredSizesThatWrapAreNoSize) {
  using testsupport::HandArchive;
  using testsupport::kEmptyDeflate;
  struct Case {
    const char* name;
    std::vector<quint64> sizes;
    qint64 expected;
  };
  const Case cases[] = {
      {"sum wraps to zero", {1ULL << 62, 1ULL << 62, 1ULL << 62, 1ULL << 62}, -1},
      {"sum wraps past 63 bits", {1ULL << 62, 1ULL << 62}, -1},
      {"one size past 63 bits", {(1ULL << 63) + 1}, -1},
      {"sizes that add up", {1ULL << 62, 1ULL << 61}, (qint64(1) << 62) + (qint64(1) << 61)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testsupport::HandEntry> entries;
    for (size_t i = 0; i < c.sizes.size(); ++i)
      entries.push_back({"s" + QByteArray::number(qulonglong(i)), kEmptyDeflate, 8, 0, c.sizes[i]});
    Put(P("lying.zip"), HandArchive(entries));
    EXPECT_EQ(ZipReader(P("lying.zip")).UncompressedSize(), c.expected);
  }
}

// An entry that gives more than its declared size stops the extraction with
// Oversize, having written no more than it declared, stored or deflated.
TEST_F(ZipArchiveTest, AnEntryLongerThanDeclaredStopsTheExtraction) {
  QByteArray content(8 * 1024, Qt::Uninitialized);
  for (int i = 0; i < content.size(); ++i) content[i] = char((i * 7 + i / 13) & 0xFF);
  for (const bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    const QString path = P(deflate ? "deflated.zip" : "stored.zip");
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    zip_source_t* src = zip_source_buffer(zip, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t index = zip_file_add(zip, "x_data.bak", src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    zip_set_file_compression(zip, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(zip), 0);
    QByteArray bytes = Get(path);
    testsupport::DeclareSize(bytes, "x_data.bak", 1024);
    Put(path, bytes);

    const ZipReader reader(path);
    ASSERT_EQ(reader.DeclaredSize(0), 1024);
    const QString out = P(deflate ? "out_deflated" : "out_stored");
    try {
      reader.ExtractZipFile(out);
      ADD_FAILURE() << "the extraction went through";
    } catch (const ExtractError& e) {
      EXPECT_EQ(e.Why(), ExtractError::Reason::Oversize) << e.Message().toStdString();
      EXPECT_EQ(e.Entry(), QStringLiteral("x_data.bak"));
    }
    qint64 written = 0;
    for (QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      written += QFileInfo(it.next()).size();
    EXPECT_LE(written, 1024);
  }
}

TEST(ZipEntryNameTest, SafePaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.bak", "a.bak"},
      {"Print/a.fr3", "Print/a.fr3"},
      {"Print\\a.fr3", "Print/a.fr3"},
      {"folder/", "folder"},
      {"../x", ""},
      {"/etc/x", ""},
      {"C:\\x", ""},
      {"c:x", ""},
      {"a\\..\\..\\x", ""},
      {"a//b", ""},
      {"./a", ""},
      {"", ""},
      {"名字/文件.fr3", "名字/文件.fr3"},
      {"a..b/c", "a..b/c"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(SafeEntryPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  }
}

}  // namespace
}  // namespace plat::archive
