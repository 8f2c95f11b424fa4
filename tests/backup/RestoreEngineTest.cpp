// The archive check and the restore, through real archives of the backups:
// round trips from a .zip and a .bak, refused and hostile files, and the
// replacement of the data file killed at every step.
#include "RestoreEngineFixture.h"

namespace backuptest {
namespace {

using backup::ArchiveCheckResult;
using backup::CheckBackupFile;
using backup::RestoreEntry;
using backup::RestoreFiles;
using backup::RestoreStep;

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
