// The archive check and the restore, through real archives of the backups:
// round trips from a .zip and a .bak, refused and hostile files, and the
// replacement of the data file killed at every step.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/DamagedBookRestore.h"
#include "backup/RestoreArchiveCheck.h"
#include "backup/RestoreFiles.h"
#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/CompactionRecovery.h"
#include "book/DataCompaction.h"
#include "book/ReplacementJournal.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/DataFileUpgrade.h"
#include "data/InstallSettings.h"
#include "platform/archive/ZipReader.h"
#include "platform/archive/ZipWriter.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/Files.h"
#include "support/BookHolder.h"
#include "support/BookMoves.h"
#include "support/ChildEnd.h"
#include "support/DbRows.h"
#include "support/FilesBelow.h"
#include "support/HardLinksRefused.h"
#include "support/KillAtSync.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"
#include "support/PageSizeCopy.h"
#include "tools/DataMaintenance.h"
#include "tools/InitDataRun.h"

namespace backuptest {
namespace {

using backup::ArchiveCheckResult;
using backup::CheckBackupFile;
using backup::RestoreEntry;
using backup::RestoreFiles;
using backup::RestoreStep;

QByteArray ReadRestored(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below `folder`, relative, sorted.
using testsupport::FilesBelow;

class RestoreEngineTest : public BackupTest {
 public:  // the table of steps arranges through the fixture
  void SetUp() override {
    BackupTest::SetUp();
    ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','第一条')"),
              QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(2,'出纳','第二条')")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "style at backup time");
    MakeFile(QStringLiteral("Print/sub/支出单.fr3"), "nested style at backup time");
    m_atBackup = Dump();
    m_zip = m_scratch.filePath(QStringLiteral("backup.zip"));
    backup::WriteBackupArchive({backup::kKindManual, m_now, m_zip, QStringLiteral("出纳"), 1});
  }
  void TearDown() override {
    backup::SetFreeSpaceProbe({});
    BackupTest::TearDown();
  }

  // Every row of every table, in key order.
  QStringList Dump() {
    QStringList out;
    for (const QString& t :
         DataRows(QStringLiteral("select name from sqlite_master where type='table' and name "
                                 "not like 'sqlite%' order by name"))) {
      out << QStringLiteral("[") + t + QStringLiteral("]");
      out << DataRows(QStringLiteral("select * from ") + t + QStringLiteral(" order by 1"));
    }
    return out;
  }
  void ChangeEverything() {
    ExecData({QStringLiteral("delete from xt_log where logid=1"),
              QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(3,'出纳','之后')"),
              QStringLiteral("update xt_log set opcontent='改过' where logid=2")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "changed later");
  }
  QString Staging() const { return backup::StagingFolder(); }
  // Rewrites the data file with cipher pages of pageSize bytes; the pool opens again.
  void RewriteDataFile(int pageSize) {
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    testsupport::RewriteAtPageSize(data::DataFilePath(), testsupport::FactoryPassword(), pageSize);
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  // An archive as an earlier version wrote it: its data file has 1 KiB pages.
  // The current data file is left with the new page size.
  struct Archive {
    QString zip;
    QStringList atBackup;  // what a restore of it brings back
  };
  Archive OldArchive() {
    Archive archive{m_scratch.filePath(QStringLiteral("old-backup.zip")), Dump()};
    RewriteDataFile(plat::db::kLegacyPageSize);
    EXPECT_EQ(Dump(), archive.atBackup) << "the rewritten file holds the same rows";
    backup::WriteBackupArchive({backup::kKindManual, m_now, archive.zip, QStringLiteral("出纳"), 1});
    RewriteDataFile(plat::db::kNewFilePageSize);
    return archive;
  }
  // The other program's save (xt_log row 99) was kept off the book while it
  // was replaced, and what it then answered is what the book holds: saved
  // and in the book, or refused and not. Returns its answer.
  QString ExpectAnswerAsTheBookHoldsIt(testsupport::BookWriter& writer, bool heldMeanwhile) {
    EXPECT_FALSE(heldMeanwhile) << "the other program had the book open while it was replaced";
    const QString answer = writer.Result(30000);
    const bool inBook =
        DataRows(QStringLiteral("select count(*) from xt_log where logid=99")) == QStringList{"1"};
    EXPECT_EQ(answer == QStringLiteral("saved"), inBook) << answer.toStdString();
    return answer;
  }
  QString DataPageSize() { return DataRows(QStringLiteral("pragma cipher_page_size")).value(0); }

  QStringList m_atBackup;
  QString m_zip;
  QString m_said;  // what the last step of the table answered
};

TEST_F(RestoreEngineTest, ZipRoundTripBringsBackEveryRowAndTheStyles) {
  ChangeEverything();
  ASSERT_NE(Dump(), m_atBackup);

  const ArchiveCheckResult check = CheckBackupFile(m_zip);
  ASSERT_EQ(check.message, QString());
  ASSERT_EQ(check.entries.size(), 3);
  const QString dataName =
      backup::BackupNames(QStringLiteral("出纳"), backup::kKindManual, m_now).StagedDataFileName();
  QStringList listed;
  for (const RestoreEntry& e : check.entries) {
    listed << e.name + QLatin1Char('|') + e.kindText + QLatin1Char('|') + (e.dataFile ? "0" : "1");
    EXPECT_EQ(e.stagedPath, Staging() + e.name);
    EXPECT_TRUE(QFile::exists(e.stagedPath));
  }
  listed.sort();
  EXPECT_EQ(listed, QStringList({dataName + QStringLiteral("|数据文件|0"),
                                 QStringLiteral("Print/sub/支出单.fr3|打印样式|1"),
                                 QStringLiteral("Print/收入单.fr3|打印样式|1")}));

  EXPECT_EQ(RestoreFiles(check.entries), QString());
  for (const char* side : {"-wal", "-shm"}) EXPECT_FALSE(QFile::exists(data::DataFilePath() + side));
  EXPECT_EQ(Dump(), m_atBackup);
  EXPECT_EQ(ReadRestored(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("style at backup time"));
  // A style in a subfolder of the archive lands in Print under its own name.
  EXPECT_EQ(ReadRestored(AppPath(QStringLiteral("Print/支出单.fr3"))),
            QByteArray("nested style at backup time"));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
}

// An archive whose data file has the 1 KiB pages of an earlier version
// restores as it is; the next compaction gives it the new page size.
TEST_F(RestoreEngineTest, ArchiveOfAnEarlierVersionRestoresAndTheNextCompactionConvertsIt) {
  const Archive old = OldArchive();
  ChangeEverything();
  const ArchiveCheckResult check = CheckBackupFile(old.zip);
  ASSERT_EQ(check.message, QString());
  EXPECT_EQ(RestoreFiles(check.entries), QString());
  EXPECT_TRUE(Dump() == old.atBackup);
  EXPECT_EQ(DataPageSize(), QString::number(plat::db::kLegacyPageSize));

  EXPECT_EQ(data::CompactDataFile(), data::kCompactDone);
  EXPECT_TRUE(Dump() == old.atBackup);
  EXPECT_EQ(DataPageSize(), QString::number(plat::db::kNewFilePageSize));
  EXPECT_EQ(DataRows(QStringLiteral("pragma integrity_check")), QStringList{"ok"});
}

TEST_F(RestoreEngineTest, BareDataFileRoundTripAndUpperCaseExtensions) {
  const QString folder = m_scratch.filePath(QStringLiteral("out"));
  plat::archive::ZipReader(m_zip).ExtractZipFile(folder);
  QString bak;
  for (const QString& f : FilesBelow(folder)) {
    if (f.endsWith(QStringLiteral(".bak"))) bak = folder + QLatin1Char('/') + f;
  }
  ASSERT_FALSE(bak.isEmpty());
  const QString upper = m_scratch.filePath(QStringLiteral("复制.BAK"));
  ASSERT_TRUE(QFile::copy(bak, upper));
  ChangeEverything();

  const ArchiveCheckResult check = CheckBackupFile(upper);
  ASSERT_EQ(check.message, QString());
  ASSERT_EQ(check.entries.size(), 1);
  EXPECT_EQ(check.entries[0], (RestoreEntry{QStringLiteral("复制.BAK"), QStringLiteral("数据文件"), true,
                                            Staging() + QStringLiteral("复制.BAK")}));
  EXPECT_EQ(RestoreFiles(check.entries), QString());
  EXPECT_EQ(Dump(), m_atBackup);
  // Only the data file was restored: the styles keep their later content.
  EXPECT_EQ(ReadRestored(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("changed later"));

  const QString upperZip = m_scratch.filePath(QStringLiteral("B.ZIP"));
  ASSERT_TRUE(QFile::copy(m_zip, upperZip));
  EXPECT_EQ(CheckBackupFile(upperZip).entries.size(), 3);
}

// The encrypted data file goes in stored and the styles deflated; an archive
// of earlier versions, every entry deflated, restores all the same.
TEST_F(RestoreEngineTest, DataFileIsStoredAndDeflatedArchivesStillRestore) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(m_zip).constData(), ZIP_RDONLY, &code);
  ASSERT_NE(zip, nullptr);
  QStringList methods;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, zip_uint64_t(i), 0, &st), 0);
    methods << QString::fromUtf8(st.name).section(QLatin1Char('_'), -1) + QLatin1Char('=') +
                   QString::number(st.comp_method);
  }
  zip_discard(zip);
  methods.sort();
  EXPECT_EQ(methods, QStringList({QStringLiteral("Print/sub/支出单.fr3=8"),
                                  QStringLiteral("Print/收入单.fr3=8"), QStringLiteral("data.bak=0")}));

  const QString folder = m_scratch.filePath(QStringLiteral("older"));
  plat::archive::ZipReader(m_zip).ExtractZipFile(folder);
  const QString older = m_scratch.filePath(QStringLiteral("older.zip"));
  plat::archive::ZipDirectoryContents(older, folder);  // every entry deflated
  ChangeEverything();
  const ArchiveCheckResult check = CheckBackupFile(older);
  ASSERT_EQ(check.message, QString());
  EXPECT_EQ(RestoreFiles(check.entries), QString());
  EXPECT_EQ(Dump(), m_atBackup);
}

TEST_F(RestoreEngineTest, RefusedFilesSayWhyAndLeaveTheStagingFolderEmpty) {
  const auto make = [&](const QString& name, const QByteArray& bytes) {
    const QString p = m_scratch.filePath(name);
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
  };
  QByteArray truncated = ReadRestored(m_zip);
  truncated.chop(truncated.size() / 3);
  struct Case {
    const char* name;
    QString path;
    QString message;
  };
  const Case cases[] = {
      {"text file named .zip", make(QStringLiteral("a.zip"), "just text"), backup::kNotAZipArchive},
      {"truncated archive", make(QStringLiteral("cut.zip"), truncated), backup::kNotAZipArchive},
      {"other extension", make(QStringLiteral("a.txt"), "x"), backup::kInvalidBackupFile},
      {"no extension", make(QStringLiteral("noext"), "x"), backup::kInvalidBackupFile},
      {"missing zip", m_scratch.filePath(QStringLiteral("gone.zip")), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile(QStringLiteral("T_Zip/left over"), "from before");
    const ArchiveCheckResult r = CheckBackupFile(c.path);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(r.message.startsWith(backup::kCheckFailedPrefix)) << r.message.toStdString();
    } else {
      EXPECT_EQ(r.message, c.message);
    }
    EXPECT_TRUE(r.entries.isEmpty());
    EXPECT_EQ(FilesBelow(Staging()), QStringList());
  }
}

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
    zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

TEST_F(RestoreEngineTest, ArchiveEntryWhoseBytesChangedIsRefusedByItsChecksum) {
  // The extraction checks each entry's CRC: one changed byte refuses it.
  // Bytes that do not compress, so the entry's data is as long as the file.
  QByteArray content(64 * 1024, Qt::Uninitialized);
  QRandomGenerator random(7);
  random.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
  const QString path = m_scratch.filePath(QStringLiteral("changed.zip"));
  WriteRaw(path, {{"x_data.bak", content}});
  QByteArray bytes = ReadRestored(path);
  const int at = bytes.indexOf("x_data.bak") + 10 + 2000;
  ASSERT_LT(at, bytes.size() - 1000);
  bytes[at] = char(bytes[at] ^ 0x10);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  const ArchiveCheckResult r = CheckBackupFile(path);
  // In the system's words, naming the backup file; the library's text is in the error log.
  EXPECT_EQ(r.message, backup::kCheckFailedPrefix +
                           QStringLiteral("备份文件【changed.zip】已损坏，其中的【x_data.bak】无法读取！"));
  EXPECT_TRUE(r.entries.isEmpty());
  EXPECT_EQ(FilesBelow(Staging()), QStringList());
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries()[0].contains(QStringLiteral("[S_10010]"))) << LogEntries()[0].toStdString();
  // The same archive unchanged is accepted.
  WriteRaw(path, {{"x_data.bak", content}});
  EXPECT_EQ(CheckBackupFile(path).entries.size(), 1);
}

TEST_F(RestoreEngineTest, HostileEntryNamesWriteNothingOutsideTheStagingFolder) {
  const QString hostile = m_scratch.filePath(QStringLiteral("hostile.zip"));
  WriteRaw(hostile, {{"../x.bak", "up"},
                     {"/tmp/abs.bak", "abs"},
                     {"C:\\x.bak", "drive"},
                     {"a\\..\\..\\y.fr3", "back"},
                     {"link.fr3", "/etc/passwd", S_IFLNK | 0777},
                     {"ok/fine.fr3", "kept"}});
  const QStringList appBefore = FilesBelow(m_app->Path());

  const ArchiveCheckResult r = CheckBackupFile(hostile);

  EXPECT_EQ(r.message, QString());
  ASSERT_EQ(r.entries.size(), 1);
  EXPECT_EQ(r.entries[0].name, QStringLiteral("ok/fine.fr3"));
  EXPECT_EQ(FilesBelow(Staging()), QStringList{QStringLiteral("ok/fine.fr3")});
  QStringList appAfter = FilesBelow(m_app->Path());
  appAfter.removeAll(QStringLiteral("T_Zip/ok/fine.fr3"));
  EXPECT_EQ(appAfter, appBefore);
  EXPECT_FALSE(QFile::exists(m_scratch.filePath(QStringLiteral("x.bak"))));
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs.bak")));
}

TEST_F(RestoreEngineTest, ArchiveLargerThanTheFreeSpaceIsRefusedBeforeExtracting) {
  for (const qint64 free : {qint64(1000), qint64(0)}) {
    SCOPED_TRACE(free);
    backup::SetFreeSpaceProbe([free](const QString&) { return free; });
    const ArchiveCheckResult r = CheckBackupFile(m_zip);
    // Sizes in MB, the need rounded up: never "需要 0.0 MB".
    EXPECT_TRUE(r.message.startsWith(backup::kCheckFailedPrefix)) << r.message.toStdString();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^磁盘空间不足：解压需要 (0\\.[1-9]|[1-9]\\d*\\.\\d) MB，可用 0\\.0 MB！$"))
            .match(r.message.mid(backup::kCheckFailedPrefix.size()))
            .hasMatch())
        << r.message.toStdString();
    EXPECT_TRUE(r.entries.isEmpty());
    EXPECT_EQ(FilesBelow(Staging()), QStringList());
  }
}

// An entry whose directory states 1 KiB but whose data inflate to 8 MiB: the
// free-space check counted on the stated size, so the extraction stops there.
TEST_F(RestoreEngineTest, AnEntryThatInflatesBeyondItsDeclaredSizeIsRefused) {
  const QString bomb = m_scratch.filePath(QStringLiteral("bomb.zip"));
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(bomb).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(zip, nullptr);
  const QByteArray zeros(8 * 1024 * 1024, '\0');
  zip_source_t* src = zip_source_buffer(zip, zeros.constData(), zip_uint64_t(zeros.size()), 0);
  ASSERT_GE(zip_file_add(zip, "x_data.bak", src, 0), 0);
  ASSERT_EQ(zip_close(zip), 0);
  QByteArray bytes = ReadRestored(bomb);
  const auto declare = [&bytes](qsizetype at) {
    const quint32 size = 1024;
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((size >> (8 * i)) & 0xFF);
  };
  ASSERT_TRUE(bytes.startsWith("PK\3\4"));
  declare(22);                            // local header: uncompressed size
  declare(bytes.indexOf("PK\1\2") + 24);  // central directory: uncompressed size
  QFile out(bomb);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write(bytes);
  out.close();
  ASSERT_EQ(plat::archive::ZipReader(bomb).UncompressedSize(), 1024);

  const ArchiveCheckResult r = CheckBackupFile(bomb);

  EXPECT_EQ(
      r.message,
      backup::kCheckFailedPrefix +
          QStringLiteral(
              "备份文件【bomb.zip】中的【x_data.bak】解压后超出其声明的大小，备份文件已被篡改或损坏！"));
  EXPECT_TRUE(r.entries.isEmpty());
  EXPECT_EQ(FilesBelow(Staging()), QStringList());
}

TEST_F(RestoreEngineTest, AnArchiveWhoseFilesAreAllRefusedSaysWhy) {
  const QString hostile = m_scratch.filePath(QStringLiteral("only hostile.zip"));
  WriteRaw(hostile,
           {{"../x_data.bak", "up"}, {"link.fr3", "/etc/passwd", S_IFLNK | 0777}, {"readme.txt", "hi"}});
  const ArchiveCheckResult r = CheckBackupFile(hostile);
  EXPECT_TRUE(r.message.startsWith(backup::kCheckFailedPrefix +
                                   QStringLiteral("备份文件【only hostile.zip】中的数据文件和打印样式")))
      << r.message.toStdString();
  EXPECT_TRUE(r.entries.isEmpty());
  EXPECT_EQ(FilesBelow(Staging()), QStringList());
}

TEST_F(RestoreEngineTest, UnsoundDataFilesAreRefusedAndTheCurrentDataStays) {
  // A snapshot of many pages, one of them deep inside damaged: it opens and
  // lists its tables, only reading every page shows the damage.
  QStringList rows;
  for (int i = 10; i < 400; ++i) {
    rows << QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','%2')")
                .arg(i)
                .arg(QString(300, QChar(u'账')));
  }
  ExecData(rows);
  const QString big = m_scratch.filePath(QStringLiteral("big.zip"));
  backup::WriteBackupArchive({backup::kKindManual, m_now, big, QStringLiteral("出纳"), 0});
  const ArchiveCheckResult staged = CheckBackupFile(big);
  ASSERT_EQ(staged.entries.size(), 1);
  QByteArray deep = ReadRestored(staged.entries[0].stagedPath);
  ASSERT_GT(deep.size(), 64 * 4096);
  const qsizetype page = (deep.size() * 3 / 4 / 4096) * 4096;
  for (qsizetype i = page + 100; i < page + 400; ++i) deep[i] = char(deep[i] ^ 0x5A);
  const QString deepPath = m_scratch.filePath(QStringLiteral("deep.bak"));
  {
    QFile f(deepPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(deep);
  }
  EXPECT_NO_THROW(plat::db::CheckDatabaseFile(deepPath, data::DatabasePassword(), data::DataFileTables(),
                                              plat::db::CheckDepth::Open));

  // A lost write: every page reads and walks, one index lacks 40 rows.
  PutBackStalePage(QStringLiteral("ix_probe_owner"),
                   QStringLiteral("insert into probe_a(id,owner,note) values(%1,%1,'x')"));
  const QByteArray staleIndex = ReadRestored(data::DataFilePath());
  // A table's page as it was: its index lists 40 rows the table no longer reaches.
  PutBackStalePage(QStringLiteral("probe_a"),
                   QStringLiteral("insert into probe_a(id,owner,note) values(%1,%1,'x')"));
  const QByteArray staleTable = ReadRestored(data::DataFilePath());
  ExecData({QStringLiteral("drop table probe_a")});

  ChangeEverything();
  const QStringList current = Dump();
  QByteArray damaged = ReadRestored(data::DataFilePath());
  damaged.truncate(damaged.size() / 2);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"not a database", "this is no data file of ours"},
      {"damaged copy", damaged},
      {"empty file", QByteArray()},
      {"damaged page deep inside", deep},
      {"index page as it was 40 saves earlier", staleIndex},
      {"table page as it was 40 saves earlier", staleTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString staged = Staging() + QStringLiteral("x_data.bak");
    MakeFile(QStringLiteral("T_Zip/x_data.bak"), c.bytes);
    const QString r = RestoreFiles({{QStringLiteral("x_data.bak"), backup::kKindTextDataFile, true, staged}});
    EXPECT_TRUE(r.startsWith(backup::kRestoreFailedPrefix)) << r.toStdString();
    EXPECT_EQ(Dump(), current);
    EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
    EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
    // A refused data file is as large as the book: it does not wait in the staging folder.
    EXPECT_EQ(FilesBelow(Staging()), QStringList());
  }

  // The same damage inside an archive whose checksums hold: the check lists
  // it, the restore reads every page before it replaces anything.
  const QString zipped = m_scratch.filePath(QStringLiteral("deep.zip"));
  WriteRaw(zipped, {{"x_data.bak", deep}});
  const ArchiveCheckResult check = CheckBackupFile(zipped);
  ASSERT_EQ(check.entries.size(), 1);
  const backup::RestoreOutcome r = backup::RestoreEntries(check.entries);
  EXPECT_EQ(r.failure,
            backup::kRestoreFailedPrefix + QStringLiteral("备份中的数据文件【x_data.bak】已损坏！"));
  EXPECT_FALSE(r.dataReplaced);
  EXPECT_TRUE(r.stagingEmptied);
  EXPECT_EQ(Dump(), current);
  EXPECT_EQ(FilesBelow(Staging()), QStringList());
}

TEST_F(RestoreEngineTest, StyleThatCannotBeWrittenFailsTheRestoreBeforeTheData) {
  ChangeEverything();
  const QStringList current = Dump();
  const ArchiveCheckResult check = CheckBackupFile(m_zip);
  ASSERT_EQ(check.entries.size(), 3);
  ASSERT_TRUE(check.entries[0].dataFile) << "the archive lists the data file first";
  // A folder where the nested style would go: the copy cannot replace it.
  QDir().mkpath(AppPath(QStringLiteral("Print/支出单.fr3/inside")));

  const backup::RestoreOutcome r = backup::RestoreEntries(check.entries);

  EXPECT_TRUE(
      r.failure.startsWith(backup::kRestoreFailedPrefix + QStringLiteral("无法写入打印样式【支出单.fr3】")))
      << r.failure.toStdString();
  EXPECT_FALSE(r.dataReplaced);
  EXPECT_FALSE(r.RestartNeeded());
  EXPECT_EQ(r.Text(), r.failure);
  // The styles go first: the data file was never touched.
  EXPECT_EQ(Dump(), current);
}

// A failure once the data file was replaced (the pool does not open again)
// still restarts the program and says what was restored.
TEST_F(RestoreEngineTest, AFailureAfterTheDataFileWasReplacedStillRestarts) {
  backup::RestoreOutcome r;
  r.failure = backup::kRestoreFailedPrefix + QStringLiteral("无法打开数据文件");
  r.restored = QStringList({QStringLiteral("Print/收入单.fr3"), QStringLiteral("x_data.bak")});
  r.dataReplaced = true;
  EXPECT_TRUE(r.RestartNeeded());
  EXPECT_EQ(r.Text(), r.failure + QStringLiteral("\n已恢复的文件：Print/收入单.fr3、x_data.bak") +
                          QStringLiteral("\n数据文件已恢复，系统将重启！"));
}

TEST_F(RestoreEngineTest, ConnectionStillInUseRefusesTheReplacement) {
  ChangeEverything();
  const QStringList current = Dump();
  const ArchiveCheckResult check = CheckBackupFile(m_zip);
  plat::db::ConnectionPool::Lease lease = plat::db::ConnectionPool::instance().Checkout(core::DbPoolName);
  backup::RestoreOptions options;
  options.waitForConnections = std::chrono::milliseconds(50);
  const QString r = RestoreFiles(check.entries, options);
  plat::db::ConnectionPool::instance().Checkin(lease);
  EXPECT_TRUE(r.startsWith(backup::kRestoreFailedPrefix)) << r.toStdString();
  EXPECT_EQ(Dump(), current);
}

// Another running program with the book open would go on saving into the
// replaced file: nothing of what it answers as saved would be in the book.
TEST_F(RestoreEngineTest, AnotherProgramHoldingTheBookRefusesTheReplacement) {
  ChangeEverything();
  const QStringList current = Dump();
  const ArchiveCheckResult check = CheckBackupFile(m_zip);
  ASSERT_EQ(check.message, QString());
  testsupport::BookHolder holder(data::DataFilePath(), testsupport::FactoryPassword());
  ASSERT_TRUE(holder.Held());
  const backup::RestoreOutcome refused = backup::RestoreEntries(check.entries);
  EXPECT_TRUE(refused.failure.startsWith(backup::kRestoreFailedPrefix +
                                         QStringLiteral("数据文件正被另一个运行中的程序使用")))
      << refused.failure.toStdString();
  EXPECT_FALSE(refused.dataReplaced);
  EXPECT_EQ(refused.refusal, data::BookTakeRefusal::OtherProgram);
  // Refused before anything was written: the print styles too are as they were.
  EXPECT_TRUE(refused.restored.isEmpty());
  EXPECT_EQ(refused.Text(), refused.failure);
  EXPECT_EQ(ReadRestored(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("changed later"));
  EXPECT_TRUE(plat::db::ConnectionPool::instance().Active());
  holder.Release();
  EXPECT_EQ(Dump(), current);

  EXPECT_EQ(RestoreFiles(check.entries), QString());
  EXPECT_EQ(Dump(), m_atBackup);
}

// The restore's check of the staged file takes seconds on a large book: a
// program that opens the book meanwhile waits until the restored file has its
// name, and whatever it then answers as saved is in the book.
TEST_F(RestoreEngineTest, AProgramOpeningTheBookDuringTheRestoreWaitsAndLosesNoSave) {
  ChangeEverything();
  const ArchiveCheckResult check = CheckBackupFile(m_zip);
  ASSERT_EQ(check.message, QString());
  std::unique_ptr<testsupport::BookWriter> writer;
  bool heldMeanwhile = false;
  backup::RestoreOptions options;
  options.onStep = [&writer, &heldMeanwhile](RestoreStep step) {
    if (step != RestoreStep::CopyWritten) return;
    writer = std::make_unique<testsupport::BookWriter>(
        data::DataFilePath(), testsupport::FactoryPassword(),
        QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(99,'另一个程序','之间')"));
    heldMeanwhile = writer->HeldWithin(2000);
  };
  EXPECT_EQ(RestoreFiles(check.entries, options), QString());
  ASSERT_TRUE(writer);
  const QString answer = ExpectAnswerAsTheBookHoldsIt(*writer, heldMeanwhile);
  EXPECT_TRUE(answer == QStringLiteral("saved") || answer.startsWith(QStringLiteral("refused")))
      << answer.toStdString();
}

// ---- every step that replaces the book, against another program and a kill ---------------

using testsupport::BookMove;

// A step that replaces the book, run on the fixture's book after
// ChangeEverything(): `arrange` first gives the book the kind the step
// works on (damaged, of an earlier version); `run` runs the step, true when
// it succeeded. Its moves in the file system (BookMove) are the moments the
// tests stop it at.
struct ReplacingStep {
  const char* name;
  bool restores;  // the book then holds the backup's rows, else the rows it held
  // The book it replaces stays beside the new one under a kept name (No: none).
  data::KeepReplaced keeps;
  // The room it asks for before it starts, in books of the one it replaces
  // (a restore: the backup's book, which is smaller here): on a disk with
  // less it is refused and names the shortfall.
  int roomInBooks;
  void (*arrange)(RestoreEngineTest& t);
  bool (*run)(RestoreEngineTest& t);
};

void PrintTo(const ReplacingStep& c, std::ostream* os) { *os << c.name; }

void SoundBook(RestoreEngineTest&) {}

// An index as it was some saves earlier: every row reads, the index lacks 40.
void StaleIndex(RestoreEngineTest& t) {
  t.PutBackStalePage(QStringLiteral("ix_probe_owner"),
                     QStringLiteral("insert into probe_a(id,owner,note) values(%1,%1,'x')"));
}

// The file cut short, as the start refuses it and opens the damaged-book window.
void CutShort(RestoreEngineTest&) {
  auto& pool = plat::db::ConnectionPool::instance();
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  const QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
  plat::fs::WriteWholeFile(data::DataFilePath(), whole.left(whole.size() - 1024));
  pool.SetActive(true);
}

// The first page overwritten: the engine refuses the file (the damaged-book window's other case).
void FirstPageLost(RestoreEngineTest&) {
  auto& pool = plat::db::ConnectionPool::instance();
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
  whole.replace(0, 4096, QByteArray(4096, 'x'));
  plat::fs::WriteWholeFile(data::DataFilePath(), whole);
  pool.SetActive(true);
}

// The key counters as the refresh before the compaction of 初始化数据 leaves them.
void KeysRefreshed(RestoreEngineTest&) {
  ASSERT_EQ(tools::RunDataMaintenance(tools::kRefreshKeys), tools::kRefreshDone);
}

void EarlierPages(RestoreEngineTest& t) { t.RewriteDataFile(plat::db::kLegacyPageSize); }

bool Restore(RestoreEngineTest& t) {
  const ArchiveCheckResult check = CheckBackupFile(t.m_zip);
  t.m_said = check.message.isEmpty() ? RestoreFiles(check.entries) : check.message;
  return t.m_said.isEmpty();
}

bool Compaction(RestoreEngineTest& t) {
  t.m_said = data::CompactDataFile();
  return t.m_said == data::kCompactDone;
}

// 修复数据: a damaged book is written anew from its tables, a sound one walked and compacted.
bool RepairOfADamagedBook(RestoreEngineTest& t) {
  t.m_said = tools::RunDataMaintenance(tools::kRepairTables);
  return t.m_said.contains(QStringLiteral("已从数据表重建"));
}

bool RepairOfASoundBook(RestoreEngineTest& t) {
  t.m_said = tools::RunDataMaintenance(tools::kRepairTables);
  return t.m_said.startsWith(tools::kRepairDone) && !t.m_said.contains(QStringLiteral("已从数据表重建"));
}

// 初始化数据 with nothing ticked: its end alone, the key refresh and the compaction.
bool InitDataEnd(RestoreEngineTest& t) {
  t.m_said = tools::RunInitData(false, false, tools::DefaultInitDataRoutines());
  return t.m_said.isEmpty();
}

bool Upgrade(RestoreEngineTest& t) {
  t.m_said.clear();
  return data::DataFileUpgrade::Run({}, [&t](const QString& text) { t.m_said += text; }) ==
         data::DataFileUpgradeResult::Upgraded;
}

bool DamagedBookRestore(RestoreEngineTest& t) {
  const backup::DamagedBookRestoreOutcome outcome = backup::RestoreOverDamagedBook(t.m_zip, t.m_now);
  t.m_said = outcome.failure;
  return outcome.failure.isEmpty() && !outcome.keptAs.isEmpty();
}

class BookReplacingStep : public RestoreEngineTest, public ::testing::WithParamInterface<ReplacingStep> {
 protected:
  // The book as the step finds it, and the rows it holds afterwards.
  void Arrange() {
    ChangeEverything();
    GetParam().arrange(*this);
    if (HasFatalFailure()) return;
    m_expected = GetParam().restores ? m_atBackup : Dump();
  }
  QStringList m_expected;
};

// Another program starting while the step holds the book, its new file ready
// under the work file's name, until that file has the book's name: it is
// told at once that the book is being replaced, and its recovery of a
// cut-short compaction leaves the book and the work files alone (before, it
// took the held book for unsound after its 15 s wait and renamed the work
// file over it).
TEST_P(BookReplacingStep, AnotherProgramsStartMeanwhileLeavesTheBookAndTheWorkFilesAlone) {
  Arrange();
  std::map<BookMove, std::string> starts;
  bool done = false;
  {
    const testsupport::BookMovesWatched watch(
        data::DataFilePath(), data::SetAsidePath(), [&starts](BookMove move) {
          if (move == BookMove::TookName) return;
          const pid_t child = ::fork();
          if (child == 0) {
            if (data::BookReplacedElsewhere() != ::getppid()) ::_exit(11);
            const data::RecoveryAction action =
                data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
            ::_exit(action == data::RecoveryAction::Busy ? 10 : 12);
          }
          starts[move] = testsupport::ChildEnd(child, std::chrono::seconds(40));
        });
    done = GetParam().run(*this);
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(starts, (std::map<BookMove, std::string>{{BookMove::SettingAside, "exit 10"},
                                                     {BookMove::TakingName, "exit 10"}}));
  EXPECT_EQ(Dump(), m_expected);
  // Once the step is done, a start finds nothing held.
  EXPECT_EQ(data::BookReplacedElsewhere(), 0);
}

// Where the data folder's file system makes no hard links the old book is set
// aside by a copy: the book stays held through it, so a program opening the
// book meanwhile still waits, and what it answers as saved is in the book.
TEST_P(BookReplacingStep, WithoutHardLinksAProgramOpeningTheBookMeanwhileStillWaits) {
  Arrange();
  const testsupport::HardLinksRefused noLinks;
  std::unique_ptr<testsupport::BookWriter> writer;
  bool heldMeanwhile = false;
  bool done = false;
  {
    const testsupport::BookMovesWatched watch(
        data::DataFilePath(), data::SetAsidePath(), [&writer, &heldMeanwhile](BookMove move) {
          if (move == BookMove::SettingAside) {
            writer = std::make_unique<testsupport::BookWriter>(
                data::DataFilePath(), testsupport::FactoryPassword(),
                QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(99,'另一个程序','之间')"));
          } else if (move == BookMove::TakingName && writer) {
            heldMeanwhile = writer->HeldWithin(1500);
          }
        });
    done = GetParam().run(*this);
  }
  EXPECT_TRUE(done);
  EXPECT_GT(noLinks.Refused(), 0);
  ASSERT_TRUE(writer);
  ExpectAnswerAsTheBookHoldsIt(*writer, heldMeanwhile);
}

// Every row of every table of the file at `path`, read on a handle of its
// own; empty when it does not read.
QStringList RowsOf(const QString& path) {
  QStringList rows;
  try {
    plat::db::UniqueHandle db(
        plat::db::OpenKeyedHandle(path, testsupport::FactoryPassword(), plat::db::OpenMode::ReadOnly));
    for (const QString& table : plat::db::TableNames(db.get())) {
      rows << QStringLiteral("[") + table + QStringLiteral("]");
      plat::db::UniqueStatement stmt = plat::db::PrepareStatement(
          db.get(), QStringLiteral("SELECT * FROM ") + plat::db::QuotedIdentifier(table) +
                        QStringLiteral(" NOT INDEXED ORDER BY 1"));
      int rc = SQLITE_ROW;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
          row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i)));
        }
        rows << row.join(QLatin1Char('|'));
      }
      if (rc != SQLITE_DONE) return {};
    }
  } catch (const std::exception&) {
    return {};
  }
  return rows;
}

// Killed as it sets the old book aside, just before and just after the new
// file takes the book's name: the next start finds the book the step began
// with, or the one it made with the replaced book kept whole under its name
// when the step keeps it; and no work file. Before, the replaced book was
// set aside as bak and renamed to its kept name only after the new file had
// the book's: killed between, the next start took bak for a compaction's
// leftover and deleted it.
TEST_P(BookReplacingStep, KilledAtEachMoveTheNextStartFindsEitherBookAndNoWorkFile) {
  Arrange();
  // Where the file system makes no hard links the replaced book is copied to its second name.
  for (const bool links : {true, false})
    for (const BookMove killAt : {BookMove::SettingAside, BookMove::TakingName, BookMove::TookName}) {
      SCOPED_TRACE(std::string(links ? "" : "without hard links, ") + "killed at move " +
                   std::to_string(int(killAt)));
      GetParam().arrange(*this);
      ASSERT_FALSE(HasFatalFailure());
      // The rows of the book the step begins with, when they read (a damaged one may not).
      QStringList before;
      try {
        before = Dump();
      } catch (const std::exception&) {
      }
      // No handle of this process may be open on the file across fork().
      ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
      const QByteArray beforeBytes = plat::fs::ReadWholeFile(data::DataFilePath());
      const QStringList beforeRows = RowsOf(data::DataFilePath());
      const QStringList keptBefore = data::KeptBooks();
      const pid_t child = ::fork();
      if (child == 0) {
        plat::db::ConnectionPool::instance().SetActive(true);
        std::optional<testsupport::HardLinksRefused> noLinks;
        if (!links) noLinks.emplace();
        const testsupport::BookMovesWatched watch(data::DataFilePath(), data::SetAsidePath(),
                                                  [killAt](BookMove move) {
                                                    if (move == killAt) ::kill(::getpid(), SIGKILL);
                                                  });
        ::_exit(GetParam().run(*this) ? 10 : 11);
      }
      EXPECT_EQ(testsupport::ChildEnd(child, std::chrono::seconds(40)), "killed");
      // What the next start does before it opens the data file.
      data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
      EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
      EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
      // The damaged book a step began with is still its bytes; a sound one holds its rows.
      const bool asBegun = plat::fs::ReadWholeFile(data::DataFilePath()) == beforeBytes;
      data::OpenConnectionPool();
      if (!asBegun) {
        const QStringList after = Dump();
        EXPECT_TRUE(after == m_expected || (!before.isEmpty() && after == before))
            << after.join('\n').toStdString();
        EXPECT_EQ(DataRows(QStringLiteral("pragma quick_check")), QStringList{"ok"});
      }
      // Killed just after the rename: the new file has the book's name.
      const bool replaced = killAt == BookMove::TookName;
      EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
      const QStringList kept = data::KeptBooks();
      if (!replaced || GetParam().keeps == data::KeepReplaced::No) {
        EXPECT_EQ(kept, keptBefore) << "no kept copy without a new book";
        continue;
      }
      ASSERT_EQ(kept.size(), keptBefore.size() + 1) << "the replaced book is kept";
      EXPECT_EQ(kept.first().chopped(14),
                data::KeptBookPath(GetParam().keeps, QDateTime::currentDateTime()).chopped(14));
      // Whole: the rows it held, or the bytes of a book that did not read.
      if (!beforeRows.isEmpty()) {
        EXPECT_EQ(RowsOf(kept.first()), beforeRows);
      } else {
        EXPECT_EQ(plat::fs::ReadWholeFile(kept.first()), beforeBytes);
      }
    }
}

// Leaves `free` bytes (rounded to whole 4 KiB blocks) of the file system
// holding `filler`, which takes the rest; the free bytes it then has.
qint64 LeaveFree(const QString& filler, qint64 free) {
  QFile file(filler);
  if (!file.open(QIODevice::ReadWrite)) return -1;
  file.seek(file.size());
  const QByteArray block(64 * 1024, 'f');
  while (file.write(block) == block.size() && file.flush()) {
  }
  file.flush();
  file.resize(std::max<qint64>(0, file.size() - (free + 4095) / 4096 * 4096));
  file.close();
  return data::DataFolderFreeBytes();
}

// On a disk too full for it (the data folder on a small tmpfs, filled up to a
// few sizes of free room) a step is refused before it writes when it has
// less room than it asks for, and answers the shortfall; one that still runs
// out ends with the book as it was, the room given back and the cause named
// ("磁盘空间不足"), never a bare "压缩失败！" or "修复失败！". With a book's
// room more than it asks for, it does its work. Before, the compaction and
// the repair answered without a cause, and a sound book's repair left the
// disk at 0 bytes free with its log.
TEST_P(BookReplacingStep, OnAFullDiskTheBookStaysAsItWasAndTheCauseIsNamed) {
  if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {
    QTemporaryDir folder;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const testsupport::MountedRun run = testsupport::RunWithTmpfs(
        folder.path(), QStringLiteral("size=40m"),
        QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name()),
        {QStringLiteral("TMPDIR=") + folder.path()});
    EXPECT_MOUNTED_RUN_PASSED(run);
    return;
  }
  ASSERT_TRUE(m_app->Path().startsWith(qEnvironmentVariable(testsupport::kMountedFolderEnv)));
  // A book of a few megabytes, so that what a step needs is told from what the folder holds besides.
  QStringList rows;
  for (int i = 1000; i < 3000; ++i) {
    rows << QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','%2')")
                .arg(i)
                .arg(QString(600, QLatin1Char('a' + i % 26)));
  }
  ExecData(rows);
  Arrange();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  const qint64 book = QFileInfo(data::DataFilePath()).size();
  const QByteArray beforeBytes = plat::fs::ReadWholeFile(data::DataFilePath());
  const QStringList beforeRows = RowsOf(data::DataFilePath());
  plat::db::ConnectionPool::instance().SetActive(true);
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  const int asked = GetParam().roomInBooks;
  bool done = false;
  // The last room also holds the upgrade's margin for the copy's journal and indexes.
  const qint64 enough = (asked + 1) * book + 5 * 1024 * 1024;
  for (const qint64 room : {qint64(0), book / 2, asked * book - book / 4, enough}) {
    const qint64 free = LeaveFree(filler, room);
    SCOPED_TRACE("free " + std::to_string(free) + " of a book of " + std::to_string(book));
    done = GetParam().run(*this);
    if (done) {
      EXPECT_GE(room, asked * book) << "done with less room than it asks for";
      break;
    }
    EXPECT_TRUE(m_said.contains(QStringLiteral("磁盘空间不足"))) << m_said.toStdString();
    // With no room at all the engine may stop before the step can count what it needs.
    if (room > 0 && room < asked * book) {
      EXPECT_TRUE(m_said.contains(QStringLiteral("需要")))
          << "the shortfall is told: " << m_said.toStdString();
    }
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
    EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    EXPECT_EQ(data::KeptBooks(), QStringList());
    // The room is given back: what the step wrote is gone (a line or two of the error log aside).
    EXPECT_GE(data::DataFolderFreeBytes(), free - 64 * 1024);
    // Read with room for the engine's index of the log; the next size fills the disk again.
    ASSERT_TRUE(QFile::remove(filler));
    if (!beforeRows.isEmpty()) {
      EXPECT_TRUE(RowsOf(data::DataFilePath()) == beforeRows) << "the book's rows changed";
    } else {
      EXPECT_TRUE(plat::fs::ReadWholeFile(data::DataFilePath()) == beforeBytes) << "the book's bytes changed";
    }
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  EXPECT_TRUE(done) << "with a book's room more than it asks for: " << m_said.toStdString();
}

// A disk that another program fills while a step runs, after the step found
// the room it asks for: the step ends with the book as it was, what it wrote
// given back (the copy removed, the walk's log cut back) and the cause in the
// operator's words; the engine's ("database or disk is full") goes to the
// error log. Before, the compaction answered "压缩失败！" alone, the repair
// "修复失败！" with no cause and the disk left at 0 bytes free by the walk's
// log, and 初始化数据 showed the engine's words.
TEST_F(RestoreEngineTest, ADiskFilledWhileAStepRunsLeavesTheBookAsItWasAndNamesTheCause) {
  if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {
    QTemporaryDir folder;
    const testsupport::MountedRun run = testsupport::RunWithTmpfs(
        folder.path(), QStringLiteral("size=40m"),
        QStringLiteral("RestoreEngineTest.ADiskFilledWhileAStepRunsLeavesTheBookAsItWasAndNamesTheCause"),
        {QStringLiteral("TMPDIR=") + folder.path()});
    EXPECT_MOUNTED_RUN_PASSED(run);
    return;
  }
  QStringList rows;
  for (int i = 1000; i < 3000; ++i) {
    rows << QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','%2')")
                .arg(i)
                .arg(QString(600, QLatin1Char('a' + i % 26)));
  }
  ExecData(rows);
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  qint64 freeWhenFull = -1;
  // Half a megabyte left: what the step writes then fills the disk (the walk's
  // log, the copy) and is given back when it fails.
  const auto fill = [&filler, &freeWhenFull] {
    if (freeWhenFull < 0) freeWhenFull = LeaveFree(filler, 512 * 1024);
  };
  // While the copy is written, once its room was found.
  const auto fillAtCopy = [&fill](data::CompactionOptions options) {
    options.onProgress = [&fill](const QString&, int) { fill(); };
    return data::CompactDataFile(options);
  };
  const QString untouched = QStringLiteral("数据文件未作改动。详细信息：磁盘空间不足！");
  const struct {
    const char* name;
    std::function<QString()> run;
    QString answer;
  } cases[] = {
      {"compaction", [&] { return fillAtCopy({}); }, data::kCompactFailed + untouched},
      {"the walk of a sound book's repair",
       [&] {
         tools::MaintenanceOptions options;
         options.tableDone = [&fill](const QString&) { fill(); };
         return tools::RunDataMaintenance(tools::kRepairTables, options);
       },
       tools::kRepairFailed + untouched},
      {"the compaction of a sound book's repair",
       [&] {
         tools::MaintenanceOptions options;
         options.compact = fillAtCopy;
         return tools::RunDataMaintenance(tools::kRepairTables, options);
       },
       // the tables were rewritten (the same rows) before the compaction ran out of room
       tools::kRepairNotCompacted + QStringLiteral("磁盘空间不足！")},
      {"the business erase of 初始化数据",
       [&] {
         fill();
         return tools::RunDataMaintenance(tools::kEraseBusiness);
       },
       tools::kBusinessEraseFailed + QStringLiteral("磁盘空间不足\r\n！")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    const QStringList before = RowsOf(data::DataFilePath());
    plat::db::ConnectionPool::instance().SetActive(true);
    freeWhenFull = -1;
    const qsizetype logged = LogEntries().size();
    EXPECT_EQ(c.run(), c.answer);
    ASSERT_GE(freeWhenFull, 0) << "the disk was filled while the step ran";
    // The log a rolled-back walk grew is cut back at once, not when the pool next closes.
    EXPECT_LT(QFileInfo(data::DataFilePath() + QStringLiteral("-wal")).size(), 64 * 1024);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
    EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    EXPECT_EQ(data::KeptBooks(), QStringList());
    // What the step wrote is given back (a block or two of the error log aside).
    EXPECT_GE(data::DataFolderFreeBytes(), freeWhenFull - 64 * 1024) << "what the step wrote is given back";
    // The engine's own words ("database or disk is full", "disk I/O error") are in the error log.
    EXPECT_GT(LogEntries().size(), logged);
    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_TRUE(RowsOf(data::DataFilePath()) == before) << "the book's rows changed";
    plat::db::ConnectionPool::instance().SetActive(true);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BookReplacingStep,
    ::testing::Values(
        ReplacingStep{"restore", true, data::KeepReplaced::Restore, 0, &SoundBook, &Restore},
        ReplacingStep{"compaction", false, data::KeepReplaced::No, 1, &SoundBook, &Compaction},
        ReplacingStep{"repair_of_a_damaged_book", false, data::KeepReplaced::Repair, 1, &StaleIndex,
                      &RepairOfADamagedBook},
        ReplacingStep{"repair_of_a_sound_book", false, data::KeepReplaced::Repair, 3, &SoundBook,
                      &RepairOfASoundBook},
        ReplacingStep{"end_of_init_data", false, data::KeepReplaced::No, 1, &KeysRefreshed, &InitDataEnd},
        ReplacingStep{"upgrade_rewrite", false, data::KeepReplaced::No, 1, &EarlierPages, &Upgrade},
        ReplacingStep{"damaged_book_restore", true, data::KeepReplaced::Damaged, 0, &CutShort,
                      &DamagedBookRestore}),
    [](const ::testing::TestParamInfo<ReplacingStep>& info) { return std::string(info.param.name); });

// ---- the book a restore replaces is kept ------------------------------------------------

// Each restore keeps the book it replaces beside the new one, says so, and
// only the newest few stay.
TEST_F(RestoreEngineTest, TheReplacedBookIsKeptAndOnlyTheNewestFewStay) {
  ChangeEverything();
  QStringList names;
  for (int i = 0; i <= data::kKeptBooksLimit; ++i) {
    SCOPED_TRACE("restore " + std::to_string(i));
    ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','之后')")
                  .arg(100 + i)});
    const ArchiveCheckResult check = CheckBackupFile(m_zip);
    ASSERT_EQ(check.message, QString());
    backup::RestoreOptions options;
    options.keptAt = QDateTime(QDate(2026, 1, 5), QTime(10, 0, i));
    const backup::RestoreOutcome outcome = backup::RestoreEntries(check.entries, options);
    ASSERT_EQ(outcome.failure, QString());
    EXPECT_EQ(outcome.keptAs, data::DataFilePath() + QStringLiteral(".恢复前_2026010510000%1").arg(i));
    names << outcome.keptAs;
    // What was in the book up to the restore is in the kept one.
    plat::db::UniqueHandle kept(plat::db::OpenKeyedHandle(outcome.keptAs, testsupport::FactoryPassword(),
                                                          plat::db::OpenMode::ReadOnly));
    const QByteArray count = "select count(*) from xt_log where logid=" + QByteArray::number(100 + i);
    EXPECT_EQ(plat::db::QueryScalarText(kept.get(), count.constData()), QStringLiteral("1"));
    const int removed = i < data::kKeptBooksLimit ? 0 : 1;
    EXPECT_EQ(outcome.removedOlder, removed);
    EXPECT_EQ(outcome.Text(), QStringLiteral("恢复成功！") + data::KeptBookText(outcome.keptAs, removed) +
                                  QStringLiteral("系统将重启！"));
  }
  EXPECT_EQ(data::KeptBooks(), (QStringList{names[3], names[2], names[1]}));
  EXPECT_FALSE(QFile::exists(names[0]));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
}

// ---- the replacement killed at every step ----------------------------------------------

std::string RestoreInChildKilledAt(const QVector<RestoreEntry>& entries, RestoreStep killAt) {
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    backup::RestoreOptions options;
    options.waitForConnections = std::chrono::milliseconds(0);
    options.onStep = [killAt](RestoreStep step) {
      if (step == killAt) ::kill(::getpid(), SIGKILL);
    };
    _exit(RestoreFiles(entries, options).isEmpty() ? 10 : 11);
  }
  return testsupport::ChildEnd(child, std::chrono::seconds(20));
}

// Over archives of both page sizes: one of this version and one of an
// earlier version (1 KiB pages) restored over a data file of 4 KiB pages.
TEST_F(RestoreEngineTest, KilledAtAnyStepLeavesEitherTheOldOrTheRestoredData) {
  const Archive archives[] = {{m_zip, m_atBackup}, OldArchive()};
  ChangeEverything();
  const RestoreStep steps[] = {RestoreStep::PoolClosed, RestoreStep::CopyWritten,
                               RestoreStep::SetAside,   RestoreStep::SideFilesRemoved,
                               RestoreStep::Replaced,   RestoreStep::Finished};
  for (const Archive& archive : archives) {
    for (RestoreStep step : steps) {
      SCOPED_TRACE(archive.zip.toStdString() + " step " + std::to_string(int(step)));
      // The restore takes the staged file away (renamed, not copied): stage it anew.
      ArchiveCheckResult check = CheckBackupFile(archive.zip);
      QVector<RestoreEntry> dataOnly;
      for (const RestoreEntry& e : check.entries) {
        if (e.dataFile) dataOnly << e;
      }
      ASSERT_EQ(dataOnly.size(), 1);
      ExecData({QStringLiteral("update xt_log set opcontent='改过' where logid=2")});
      const QStringList before = Dump();
      // No handle of this process may be open on the file across fork().
      ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
      EXPECT_EQ(RestoreInChildKilledAt(dataOnly, step), "killed");
      // What the next start does before it opens the data file.
      data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
      data::OpenConnectionPool();
      const QStringList after = Dump();
      EXPECT_TRUE(after == before || after == archive.atBackup) << after.join('\n').toStdString();
      EXPECT_EQ(DataRows(QStringLiteral("pragma integrity_check")), QStringList{"ok"});
      EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
      EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
      // The next run starts from this version's data file again.
      if (DataPageSize() != QString::number(plat::db::kNewFilePageSize)) {
        RewriteDataFile(plat::db::kNewFilePageSize);
      }
    }
  }
}

// A damaged archive's book (an index as it was 40 saves earlier: it opens and
// its tables read, the restore's check refuses it) lies as temp.mdb from the
// staged file's rename until its check: killed there, the next start leaves
// the book at its name as it was, whether sound (恢复数据 in the program) or
// damaged (the start's window). Before, the start took the damaged book's
// leftover for a compaction's and put the unchecked copy in its place.
TEST_F(RestoreEngineTest, ADamagedArchiveKilledBeforeItsCheckNeverTakesTheBooksName) {
  ChangeEverything();
  PutBackStalePage(QStringLiteral("ix_probe_owner"),
                   QStringLiteral("insert into probe_a(id,owner,note) values(%1,%1,'x')"));
  const QByteArray staleIndex = ReadRestored(data::DataFilePath());
  ExecData({QStringLiteral("drop table probe_a")});
  const struct {
    const char* name;
    data::KeepReplaced keep;
    void (*arrange)(RestoreEngineTest& t);
  } cases[] = {{"over a sound book", data::KeepReplaced::Restore, &SoundBook},
               {"over a book cut short", data::KeepReplaced::Damaged, &CutShort},
               {"over a book whose first page is lost", data::KeepReplaced::Damaged, &FirstPageLost}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
    MakeFile(QStringLiteral("T_Zip/x_data.bak"), staleIndex);
    const QVector<RestoreEntry> entries{{QStringLiteral("x_data.bak"), backup::kKindTextDataFile, true,
                                         Staging() + QStringLiteral("x_data.bak")}};
    bool staged = false;
    const pid_t child = ::fork();
    if (child == 0) {
      backup::RestoreOptions options;
      options.waitForConnections = std::chrono::milliseconds(0);
      options.keepReplaced = c.keep;
      options.onStep = [](RestoreStep step) {
        if (step == RestoreStep::CopyMoved) ::kill(::getpid(), SIGKILL);
      };
      ::_exit(RestoreFiles(entries, options).isEmpty() ? 10 : 11);
    }
    ASSERT_EQ(testsupport::ChildEnd(child, std::chrono::seconds(20)), "killed");
    staged = QFile::exists(data::CompactedCopyPath());
    EXPECT_TRUE(staged) << "killed with the staged file as temp.mdb";
    data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
    EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
    EXPECT_EQ(data::KeptBooks(), QStringList());
    // The next restore of the same file is refused by its check, the book as it was.
    MakeFile(QStringLiteral("T_Zip/x_data.bak"), staleIndex);
    plat::db::ConnectionPool::instance().SetActive(true);
    backup::RestoreOptions options;
    options.keepReplaced = c.keep;
    EXPECT_TRUE(RestoreFiles(entries, options).startsWith(backup::kRestoreFailedPrefix));
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
    plat::db::ConnectionPool::instance().SetActive(true);
  }
}

// ---- killed at every flush, up to the restored book's first use ---------------------------

// A bare copy of the book as an earlier version kept it (1 KiB pages, rollback
// journal): the restore puts it in place already in WAL mode, so its first
// use switches nothing through a -journal. Killed at any flush, the next
// start's check passes and the book is the old one or the restored one.
TEST_F(RestoreEngineTest, KilledAtEveryFlushTheNextStartReachesTheLoginWithEitherBook) {
  const QString bak = m_scratch.filePath(QStringLiteral("old_data.bak"));
  const QStringList atBak = Dump();
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  ASSERT_TRUE(QFile::copy(data::DataFilePath(), bak));
  testsupport::RewriteAtPageSize(bak, testsupport::FactoryPassword(), plat::db::kLegacyPageSize);
  ASSERT_EQ(testsupport::FileJournalMode(bak, testsupport::FactoryPassword()), "delete");
  plat::db::ConnectionPool::instance().SetActive(true);
  int n = 1;
  for (; n < 400 && !HasFailure(); ++n) {
    SCOPED_TRACE("flush " + std::to_string(n));
    const ArchiveCheckResult check = CheckBackupFile(bak);
    ASSERT_EQ(check.message, QString());
    ASSERT_EQ(check.entries.size(), 1);
    ExecData({QStringLiteral("update xt_log set opcontent='改过' where logid=2")});
    const QStringList before = Dump();
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    // The restore, then the first read-write open of the book it put in
    // place, as the program's next query does.
    const std::string end = testsupport::RunKilledAtSync(n, [&check] {
      backup::RestoreOptions options;
      options.waitForConnections = std::chrono::milliseconds(0);
      const bool restored = RestoreFiles(check.entries, options).isEmpty();
      testsupport::QueryRows(core::DbPoolName, QStringLiteral("select 1"));
      return restored;
    });
    plat::db::ConnectionPool::instance().SetActive(true);
    if (end != "killed") {
      EXPECT_EQ(end, "exit 10");
      break;
    }
    // What the next start does before it shows the login.
    data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
    bool damaged = false;
    EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
    data::OpenConnectionPool();
    const QStringList after = Dump();
    EXPECT_TRUE(after == before || after == atBak) << after.join('\n').toStdString();
  }
  EXPECT_GT(n, 5) << "the restore flushes at every step";
  EXPECT_EQ(Dump(), atBak);

  // The book is in WAL mode when it takes the data file's name.
  const ArchiveCheckResult again = CheckBackupFile(bak);
  std::string modeInPlace;
  backup::RestoreOptions options;
  options.onStep = [&modeInPlace](RestoreStep step) {
    if (step == RestoreStep::Finished) {
      modeInPlace = testsupport::FileJournalMode(data::DataFilePath(), testsupport::FactoryPassword());
    }
  };
  EXPECT_EQ(RestoreFiles(again.entries, options), QString());
  EXPECT_EQ(modeInPlace, "wal");
}

}  // namespace
}  // namespace backuptest
