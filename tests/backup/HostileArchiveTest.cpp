// Archives that lie about themselves, checked and restored: sizes that wrap,
// entries longer than declared, a data file named twice, archives of another
// program and archives of more entries than a backup holds. Nothing of them
// is staged, and the current data stays.
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/RestoreArchiveCheck.h"
#include "backup/RestoreFiles.h"
#include "platform/archive/ZipReader.h"
#include "support/FilesBelow.h"
#include "support/HandZip.h"
#include "support/ManyEntryArchive.h"

namespace backuptest {
namespace {

using backup::ArchiveCheckResult;
using backup::CheckBackupFile;
using backup::RestoreEntry;

QByteArray ReadHostile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

using testsupport::FilesBelow;

using testsupport::DeclareSize;
using testsupport::HandArchive;
using testsupport::HandEntry;
using testsupport::kEmptyDeflate;

// An archive written by libzip: (name, content, deflated) per entry.
struct LibEntry {
  QByteArray name;
  QByteArray data;
  bool deflate = true;
};
void WriteLib(const QString& path, const std::vector<LibEntry>& entries) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(zip, nullptr);
  for (const LibEntry& e : entries) {
    zip_source_t* src = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name.constData();
    zip_set_file_compression(zip, zip_uint64_t(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

class HostileArchiveTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','备份时')")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "style at backup time");
    m_zip = m_scratch.filePath(QStringLiteral("backup.zip"));
    backup::WriteBackupArchive({backup::kKindManual, m_now, m_zip, QStringLiteral("出纳"), 1});
    ExecData({QStringLiteral("update xt_log set opcontent='之后' where logid=1")});
    backup::SetFreeSpaceProbe([](const QString&) { return qint64(1) << 40; });
  }
  void TearDown() override {
    backup::SetFreeSpaceProbe({});
    BackupTest::TearDown();
  }
  QString Logged() { return DataRows(QStringLiteral("select opcontent from xt_log where logid=1")).value(0); }
  QString Staging() const { return backup::StagingFolder(); }
  QString Scratch(const QString& name) const { return m_scratch.filePath(name); }
  // The data file the backup archived, as the archive holds it.
  QByteArray BackedUpDataFile() {
    const QString folder = Scratch(QStringLiteral("unpacked"));
    plat::archive::ZipReader(m_zip).ExtractZipFile(folder);
    for (const QString& f : FilesBelow(folder)) {
      if (f.endsWith(QStringLiteral("_data.bak"))) return ReadHostile(folder + QLatin1Char('/') + f);
    }
    ADD_FAILURE() << "the archive holds no data file";
    return {};
  }
  // Checks `path`: refused with a message that starts with the check's prefix
  // and `start`, nothing listed, nothing staged, the current data kept.
  void ExpectRefused(const QString& path, const QString& start) {
    const ArchiveCheckResult r = CheckBackupFile(path);
    EXPECT_TRUE(r.message.startsWith(backup::kCheckFailedPrefix + start)) << r.message.toStdString();
    EXPECT_TRUE(r.entries.isEmpty());
    EXPECT_EQ(FilesBelow(Staging()), QStringList());
    EXPECT_EQ(Logged(), QStringLiteral("之后"));
  }

  QString m_zip;
};

TEST_F(HostileArchiveTest, DeclaredSizesThatDoNotAddUpAreRefusedBeforeAnythingIsStaged) {
  struct Case {
    const char* name;
    std::vector<quint64> sizes;
  };
  // Four times 2^62 wraps a 64-bit sum to 0, which any free space passes.
  const Case cases[] = {
      {"sum wraps to zero", {1ULL << 62, 1ULL << 62, 1ULL << 62, 1ULL << 62}},
      {"one size past 63 bits", {(1ULL << 63) + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HandEntry> entries;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      entries.push_back(
          {"Print/s" + QByteArray::number(qulonglong(i)) + ".fr3", kEmptyDeflate, 8, 0, c.sizes[i]});
    }
    const QString path = Scratch(QStringLiteral("lying.zip"));
    Write(path, HandArchive(entries));
    EXPECT_EQ(plat::archive::ZipReader(path).UncompressedSize(), -1);
    ExpectRefused(path,
                  QStringLiteral("备份文件【lying.zip】中声明的文件大小超出范围，备份文件已被篡改或损坏！"));
  }
  // Sizes that add up pass on to the free-space check.
  Write(Scratch(QStringLiteral("big.zip")), HandArchive({{"Print/a.fr3", kEmptyDeflate, 8, 0, 1ULL << 62},
                                                         {"Print/b.fr3", kEmptyDeflate, 8, 0, 1ULL << 61}}));
  EXPECT_EQ(plat::archive::ZipReader(Scratch(QStringLiteral("big.zip"))).UncompressedSize(),
            (qint64(1) << 62) + (qint64(1) << 61));
  ExpectRefused(Scratch(QStringLiteral("big.zip")), QStringLiteral("磁盘空间不足"));
}

TEST_F(HostileArchiveTest, AnEntryLongerThanItsDeclaredSizeIsRefused) {
  QByteArray content(8 * 1024, Qt::Uninitialized);
  for (int i = 0; i < content.size(); ++i) content[i] = char((i * 7 + i / 13) & 0xFF);
  for (const bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    const QString path = Scratch(QStringLiteral("short.zip"));
    WriteLib(path, {{"Print/a.fr3", "a fine style"}, {"x_data.bak", content, deflate}});
    QByteArray bytes = ReadHostile(path);
    DeclareSize(bytes, "x_data.bak", 1024);
    Write(path, bytes);
    ASSERT_EQ(plat::archive::ZipReader(path).DeclaredSize(1), 1024);
    const ArchiveCheckResult r = CheckBackupFile(path);
    EXPECT_TRUE(r.message.startsWith(backup::kCheckFailedPrefix + QStringLiteral("备份文件【short.zip】")))
        << r.message.toStdString();
    EXPECT_TRUE(r.entries.isEmpty());
    EXPECT_EQ(FilesBelow(Staging()), QStringList());
  }
}

TEST_F(HostileArchiveTest, ADataFileNamedTwiceIsRefusedBeforeAnythingIsReplaced) {
  const QByteArray book = BackedUpDataFile();
  ASSERT_FALSE(book.isEmpty());
  const QString twice = Scratch(QStringLiteral("twice.zip"));
  WriteLib(twice, {{"x_data.bak", book, false}, {"y_data.bak", book, false}});
  QByteArray bytes = ReadHostile(twice);
  ASSERT_EQ(bytes.count("y_data.bak"), 2) << "one name in the local header, one in the directory";
  bytes.replace("y_data.bak", "x_data.bak");
  Write(twice, bytes);

  ExpectRefused(twice, QStringLiteral("备份文件【twice.zip】中的数据文件【x_data.bak】出现了不止一次"));

  // A caller that hands such a list straight to the restore: refused before
  // the data file or any style is touched.
  MakeFile(QStringLiteral("T_Zip/x_data.bak"), book);
  MakeFile(QStringLiteral("T_Zip/Print/收入单.fr3"), "style of the backup");
  MakeFile(QStringLiteral("Print/收入单.fr3"), "current style");
  const RestoreEntry data{QStringLiteral("x_data.bak"), backup::kKindTextDataFile, true,
                          Staging() + QStringLiteral("x_data.bak")};
  const RestoreEntry style{QStringLiteral("Print/收入单.fr3"), backup::kKindTextPrintStyle, false,
                           Staging() + QStringLiteral("Print/收入单.fr3")};
  const backup::RestoreOutcome r = backup::RestoreEntries({style, data, data});
  EXPECT_EQ(r.failure,
            backup::kRestoreFailedPrefix + QStringLiteral("备份中的数据文件【x_data.bak】出现了不止一次，"
                                                          "无法确定要恢复哪一个，请重新选择备份文件！"));
  EXPECT_FALSE(r.dataReplaced);
  EXPECT_TRUE(r.restored.isEmpty());
  EXPECT_EQ(Logged(), QStringLiteral("之后"));
  EXPECT_EQ(ReadHostile(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("current style"));
  EXPECT_TRUE(r.stagingEmptied);
  EXPECT_EQ(FilesBelow(Staging()), QStringList());
}

// The backup's own archive with a second entry of one of its styles: the
// extraction would write the later entry over the style the list shows.
TEST_F(HostileArchiveTest, AStyleNamedTwiceIsRefusedBeforeAnythingIsStaged) {
  const QString folder = Scratch(QStringLiteral("unpacked"));
  plat::archive::ZipReader(m_zip).ExtractZipFile(folder);
  std::vector<LibEntry> entries;
  for (const QString& f : FilesBelow(folder)) {
    entries.push_back({f.toUtf8(), ReadHostile(folder + QLatin1Char('/') + f)});
  }
  ASSERT_EQ(entries.size(), 2u) << "the data file and the style";
  entries.push_back({QStringLiteral("Print/收入甲.fr3").toUtf8(), "evil"});
  const QString twice = Scratch(QStringLiteral("twice.zip"));
  WriteLib(twice, entries);
  QByteArray bytes = ReadHostile(twice);
  const QByteArray placeholder = QStringLiteral("Print/收入甲.fr3").toUtf8();
  ASSERT_EQ(bytes.count(placeholder), 2) << "one name in the local header, one in the directory";
  bytes.replace(placeholder, QStringLiteral("Print/收入单.fr3").toUtf8());
  Write(twice, bytes);
  ASSERT_EQ(plat::archive::ZipReader(twice).FileCount(), 3);

  MakeFile(QStringLiteral("Print/收入单.fr3"), "current style");
  ExpectRefused(twice, QStringLiteral("备份文件【twice.zip】中的打印样式【Print/收入单.fr3】出现了不止一次，"
                                      "备份文件已被篡改或损坏！"));
  EXPECT_EQ(ReadHostile(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("current style"));
  // The same archive with its two styles under names of their own lists both.
  WriteLib(twice, entries);
  const ArchiveCheckResult r = CheckBackupFile(twice);
  EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
  EXPECT_EQ(r.entries.size(), 3);
}

// A backup of this program holds one data file. An archive of two (the same
// name in another case extracts to two files; two names) is refused from its
// directory, and a list of two handed to the restore replaces nothing.
TEST_F(HostileArchiveTest, TwoDataFilesAreRefusedBeforeAnythingIsReplaced) {
  const QByteArray book = BackedUpDataFile();
  ASSERT_FALSE(book.isEmpty());
  struct Case {
    const char* first;
    const char* second;
    QString refusal;
  };
  const Case cases[] = {
      {"x_data.bak", "X_DATA.BAK",
       QStringLiteral("备份文件【two.zip】中的数据文件【x_data.bak】出现了不止一次")},
      {"x_data.bak", "y_data.bak",
       QStringLiteral("备份文件【two.zip】中含有 2 个数据文件（【x_data.bak】、【y_data.bak】），"
                      "本软件的备份只含有一个数据文件")},
  };
  MakeFile(QStringLiteral("Print/收入单.fr3"), "current style");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    const QString two = Scratch(QStringLiteral("two.zip"));
    WriteLib(two,
             {{c.first, book, false}, {"Print/收入单.fr3", "style of the backup"}, {c.second, book, false}});
    ExpectRefused(two, c.refusal);

    MakeFile(QStringLiteral("T_Zip/") + QString::fromUtf8(c.first), book);
    MakeFile(QStringLiteral("T_Zip/") + QString::fromUtf8(c.second), book);
    MakeFile(QStringLiteral("T_Zip/Print/收入单.fr3"), "style of the backup");
    const auto entry = [this](const char* name) {
      return RestoreEntry{QString::fromUtf8(name), backup::kKindTextDataFile, true,
                          Staging() + QString::fromUtf8(name)};
    };
    const RestoreEntry style{QStringLiteral("Print/收入单.fr3"), backup::kKindTextPrintStyle, false,
                             Staging() + QStringLiteral("Print/收入单.fr3")};
    const backup::RestoreOutcome r = backup::RestoreEntries({entry(c.first), style, entry(c.second)});
    EXPECT_TRUE(
        r.failure.startsWith(backup::kRestoreFailedPrefix + QStringLiteral("所选的文件中有 2 个数据文件")))
        << r.failure.toStdString();
    EXPECT_FALSE(r.dataReplaced);
    EXPECT_FALSE(r.RestartNeeded());
    EXPECT_TRUE(r.restored.isEmpty());
    EXPECT_EQ(Logged(), QStringLiteral("之后"));
    EXPECT_EQ(ReadHostile(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("current style"));
    EXPECT_EQ(FilesBelow(Staging()), QStringList());
  }
}

TEST_F(HostileArchiveTest, AnArchiveWithoutAFileOfThisProgramSaysSo) {
  const QString foreign = Scratch(QStringLiteral("foreign.zip"));
  WriteLib(foreign, {{"readme.txt", "hello"}, {"Print/logo.png", "png"}});
  const QString nested = Scratch(QStringLiteral("nested.zip"));
  WriteLib(nested, {{"备份.zip", ReadHostile(m_zip), false}});
  const QString empty = Scratch(QStringLiteral("empty.zip"));
  Write(empty, HandArchive({}));
  const QString notOurs =
      QStringLiteral("中没有本软件的数据文件（*.bak）或打印样式（*.fr3），它不是本软件的备份文件！");
  struct Case {
    QString path;
    QString message;
  };
  const Case cases[] = {
      {foreign, QStringLiteral("备份文件【foreign.zip】") + notOurs},
      {nested,
       QStringLiteral("备份文件【nested.zip】") + notOurs +
           QStringLiteral("其中的【备份.zip】是另一个压缩文件，请先将它解压出来，再选择其中的备份文件！")},
      {empty, QStringLiteral("备份文件【empty.zip】") + notOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ExpectRefused(c.path, c.message);
    EXPECT_EQ(CheckBackupFile(c.path).message, backup::kCheckFailedPrefix + c.message);
  }
}

TEST_F(HostileArchiveTest, MoreEntriesThanABackupHoldsAreRefusedFromTheDirectory) {
  std::vector<HandEntry> entries;
  for (int i = 0; i <= backup::kMaxBackupEntries; ++i) {
    entries.push_back({"Print/s" + QByteArray::number(i) + ".fr3", kEmptyDeflate, 8, 0, 0});
  }
  const QString many = Scratch(QStringLiteral("many.zip"));
  Write(many, HandArchive(entries));
  ExpectRefused(
      many, QStringLiteral("备份文件【many.zip】含有 10001 个文件，本软件的备份文件最多含有 10000 个文件"));

  // One fewer is a backup's worth: listed whole.
  entries.pop_back();
  Write(many, HandArchive(entries));
  const ArchiveCheckResult r = CheckBackupFile(many);
  EXPECT_EQ(r.message, QString());
  EXPECT_EQ(r.entries.size(), backup::kMaxBackupEntries);
}

// Far more entries than a backup holds are refused from the archive's end
// records, before its directory is parsed: a ZIP64 archive of 100,000
// entries, one whose ZIP64 record declares a million, and one whose classic
// record keeps its count modulo 65536.
TEST_F(HostileArchiveTest, FarMoreEntriesAreRefusedFromTheEndRecords) {
  using testsupport::EntryCountRecord;
  using testsupport::ManyEntryArchive;
  const QString tail = QStringLiteral("，本软件的备份文件最多含有 10000 个文件，它不是本软件的备份文件！");
  const struct Case {
    QString name;
    QByteArray bytes;
    QString held;
  } cases[] = {
      {QStringLiteral("zip64.zip"), ManyEntryArchive(100000, EntryCountRecord::Zip64),
       QStringLiteral("含有 100000 个文件")},
      {QStringLiteral("million.zip"), ManyEntryArchive(2, EntryCountRecord::Zip64, 1000000),
       QStringLiteral("含有 1000000 个文件")},
      {QStringLiteral("wrapped.zip"), ManyEntryArchive(65536 + 5, EntryCountRecord::Modulo65536),
       QStringLiteral("含有超过 10000 个文件")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString path = Scratch(c.name);
    Write(path, c.bytes);
    const QString message = QStringLiteral("备份文件【") + c.name + QStringLiteral("】") + c.held + tail;
    ExpectRefused(path, message);
    EXPECT_EQ(CheckBackupFile(path).message, backup::kCheckFailedPrefix + message);
  }
}

}  // namespace
}  // namespace backuptest
