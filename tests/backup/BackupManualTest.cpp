// The manual backup routine and its ribbon command.
#include <sys/mount.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QWidget>
#include <cstring>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/ManualBackup.h"
#include "backup/ManualBackupCommand.h"
#include "book/BookStepGate.h"
#include "data/ConfigFile.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/base/OperatorWords.h"
#include "platform/db/ConnectionPool.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WorkerRegistry.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"

namespace backuptest {
namespace {

using backup::RunManualBackup;
using plat::ui::ScriptedPrompts;

const QDateTime kRequested(QDate(2024, 3, 5), QTime(8, 30, 5));

class BackupManualTest : public BackupTest {
 protected:
  backup::ManualBackupResult Run(const QString& path, const data::BackupSettings& s) {
    return RunManualBackup(path, kRequested, s, Transfers(), m_transferFiles, m_cancel);
  }
};

TEST_F(BackupManualTest, SucceedsAtTheChosenPathAndHandsOff) {
  MakeFile(QStringLiteral("Print/a.fr3"));
  QDir().mkpath(m_scratch.filePath(QStringLiteral("mine")));
  const QString path = m_scratch.filePath(QStringLiteral("mine/backup without extension"));
  QFile older(path);
  ASSERT_TRUE(older.open(QIODevice::WriteOnly));
  older.write("an older file there");
  older.close();
  data::BackupSettings s = AllTargetsSettings();
  s.BakWithPrintStyles = 0;

  const backup::ManualBackupResult result = Run(path, s);

  EXPECT_EQ(result.Text(), QStringLiteral("备份成功！"));
  EXPECT_EQ(ArchiveNames(path), QStringList{QStringLiteral("26.1_出纳_手动备份_20240305083005_data.bak")});
  EXPECT_NE(CheckStagedDataFile(path).left(1), QStringLiteral("<"));
  EXPECT_EQ(DataRows(QStringLiteral("select accountname,bakdate,bakfile,operator from xt_baklog")),
            QStringList{QStringLiteral("手动备份,2024-03-05 08:30:05,%1,出纳").arg(path)});
  EXPECT_EQ(m_journal, QStringList({"mail", "netdisk", "ftp"}));
  EXPECT_EQ(data::config::ConfigFile().ReadText(data::config::kBak, data::config::kBakLastExit), QString());
}

// The archive's checksum of the book is taken from the pages its check reads:
// pages no tree holds (the free list's), which the check does not read, are
// read for it, so the archive's data file passes every reader's checksum.
TEST_F(BackupManualTest, TheArchiveOfABookWithFreePagesCarriesTheChecksumOfEveryByte) {
  QStringList fill{QStringLiteral("CREATE TABLE spare(id INTEGER PRIMARY KEY, filler TEXT)")};
  for (int i = 0; i < 400; ++i)
    fill << QStringLiteral("INSERT INTO spare(filler) VALUES (hex(randomblob(%1)))").arg(900 + i);
  fill << QStringLiteral("DELETE FROM spare WHERE id % 5 <> 0");
  ExecData(fill);
  const QString path = m_scratch.filePath(QStringLiteral("free.zip"));
  data::BackupSettings s = DefaultSettings();
  s.BakWithPrintStyles = 0;

  EXPECT_EQ(Run(path, s).Text(), QStringLiteral("备份成功！"));
  // Extracted with its checksum verified, then opened and read.
  EXPECT_GT(CheckStagedDataFile(path, QStringLiteral("PRAGMA freelist_count")).toInt(), 50);
  EXPECT_EQ(CheckStagedDataFile(path, QStringLiteral("SELECT count(*) FROM spare")), QStringLiteral("80"));
}

TEST_F(BackupManualTest, FailuresSayWhyAndLeaveNoTrace) {
  struct Case {
    const char* name;
    QString path;
    QString reasonPart;
  };
  QFile file(m_scratch.filePath(QStringLiteral("file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));  // a file where a folder should be
  file.close();
  const Case cases[] = {
      {"unwritable place", m_scratch.filePath(QStringLiteral("file/x.zip")),
       // the archive the operator chose is his own word: shown whole
       QStringLiteral("无法写入文件【%1】：文件夹不存在！")
           .arg(plat::OperatorWords(m_scratch.filePath(QStringLiteral("file/x.zip"))))},
      {"inside the staging folder", AppPath(QStringLiteral("T_Zip/x.zip")), QStringLiteral("临时文件夹")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const backup::ManualBackupResult result = Run(c.path, AllTargetsSettings());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.Text().startsWith(QStringLiteral("备份失败！详细信息：")))
        << result.Text().toStdString();
    EXPECT_TRUE(result.reason.contains(c.reasonPart)) << result.reason.toStdString();
    EXPECT_FALSE(QFile::exists(c.path));
  }
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
  EXPECT_TRUE(m_journal.isEmpty());
  EXPECT_EQ(LogEntries().size(), 2);
  EXPECT_TRUE(LogEntries().first().contains(QStringLiteral("Cannot create file")))
      << "the library's text is logged";
}

// The command, with the data module, scripted prompts and a window to cover.
// A data folder on a disk with little room left (a tmpfs in a mount
// namespace, filled up to each of a range of sizes): whichever write meets
// the full disk (the copy into the staging folder, the engine settling it,
// the archive), the operator reads it in the program's words, never the
// engine's ("disk I/O error (…/T_Zip/…_data.bak)"), and nothing of the run
// stays.
TEST_F(BackupManualTest, AFullDiskIsSaidInTheOperatorsWordsWhicheverWriteMeetsIt) {
  RUN_AGAIN_ON_TMPFS("size=24m");
  // A book of a few megabytes, its log checkpointed.
  QStringList rows;
  for (int i = 1000; i < 3000; ++i) {
    rows << QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','%2')")
                .arg(i)
                .arg(QString(600, QLatin1Char('a' + i % 26)));
  }
  ExecData(rows);
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  const qint64 book = QFileInfo(m_app->DataFile()).size();
  plat::db::ConnectionPool::instance().SetActive(true);
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  const QString archive = m_scratch.filePath(QStringLiteral("backup.zip"));
  data::BackupSettings s = DefaultSettings();
  s.BakWithPrintStyles = 0;
  int succeeded = 0;
  for (qint64 room = 0; room <= 3 * book; room += book / 16) {
    ASSERT_TRUE(testsupport::FillDiskLeaving(filler, room));
    SCOPED_TRACE("room " + std::to_string(room) + " of a book of " + std::to_string(book));
    const QString said = Run(archive, s).Text();
    ASSERT_TRUE(QFile::remove(filler));
    if (said == QStringLiteral("备份成功！")) {
      ++succeeded;
      QFile::remove(archive);
      continue;
    }
    EXPECT_TRUE(said.startsWith(QStringLiteral("备份失败！详细信息：")) &&
                said.contains(QStringLiteral("磁盘空间不足")))
        << said.toStdString();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(QDir(backup::StagingFolder()).entryList(QDir::Files), QStringList());
  }
  EXPECT_GT(succeeded, 0) << "with room for the copy and the archive the backup is made";
}

// A data folder whose disk has no room for the copy of the book, and a
// backup to another disk (a tmpfs of its own): the copy is staged beside the
// archive, the backup is made and nothing of the run stays on either disk.
// Before, it was staged in T_Zip and failed "无法复制数据文件：磁盘空间不足！".
TEST_F(BackupManualTest, ABackupToAnotherDiskNeedsNoRoomInTheDataFolder) {
  RUN_AGAIN_ON_TMPFS("size=24m");
  MakeFile(QStringLiteral("Print/a.fr3"));
  const QString other = m_scratch.filePath(QStringLiteral("stick"));
  QDir().mkpath(other);
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(other).constData(), "tmpfs", 0, "size=16m"), 0)
      << std::strerror(errno);
  const auto unmount = qScopeGuard([&other] { ::umount2(QFile::encodeName(other).constData(), MNT_DETACH); });
  // Room for the backup log's row, not for the copy of the book.
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  ASSERT_TRUE(testsupport::FillDiskLeaving(filler, 256 * 1024));
  ASSERT_LT(QStorageInfo(m_app->Path()).bytesAvailable(), QFileInfo(m_app->DataFile()).size());
  const QString archive = other + QStringLiteral("/backup.zip");
  data::BackupSettings s = DefaultSettings();

  EXPECT_EQ(Run(archive, s).Text(), QStringLiteral("备份成功！"));

  ASSERT_TRUE(QFile::remove(filler));
  EXPECT_EQ(ArchiveNames(archive), (QStringList{QStringLiteral("26.1_出纳_手动备份_20240305083005_data.bak"),
                                                QStringLiteral("Print/a.fr3")}));
  EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("backup.zip")});
  EXPECT_NE(CheckStagedDataFile(archive).left(1), QStringLiteral("<"));
  EXPECT_EQ(QDir(backup::StagingFolder()).entryList(QDir::Files), QStringList());
}

class BackupCommandTest : public BackupManualTest {
 protected:
  void SetUp() override {
    BackupManualTest::SetUp();
    m_dm = std::make_unique<data::TClt_DM1>();
    auto prompts = std::make_unique<ScriptedPrompts>();
    m_prompts = prompts.get();
    m_prompts->OnFailure([](const QString& f) { ADD_FAILURE() << f.toStdString(); });
    m_previousPrompts = plat::ui::Prompts::Install(std::move(prompts));
    plat::Clock::SetFixed(kRequested);
  }
  void TearDown() override {
    WaitForWorkers();
    plat::ui::Prompts::Restore(std::move(m_previousPrompts));
    m_dm.reset();
    BackupManualTest::TearDown();
  }
  void WaitForWorkers() {
    QElapsedTimer timer;
    timer.start();
    while ((plat::ui::WorkerRegistry::Running() > 0 || backup::ManualBackupRunning()) &&
           timer.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }

  std::unique_ptr<data::TClt_DM1> m_dm;
  ScriptedPrompts* m_prompts = nullptr;
  std::unique_ptr<plat::ui::Prompts> m_previousPrompts;
  QWidget m_owner;
};

TEST_F(BackupCommandTest, AsksForTheFileRefusesTheStagingFolderAndReportsTheResult) {
  const QString path = m_scratch.filePath(QStringLiteral("chosen.zip"));
  m_prompts->ExpectSaveFile({AppPath(QStringLiteral("T_Zip/sub/x.zip")), 1, true})
      .ExpectInfo(QStringLiteral("备份文件不能保存在临时文件夹中，请重新选择！"))
      .ExpectSaveFile({AppPath(QStringLiteral("config.ini")), 1, true})
      .ExpectInfo(backup::kOwnFileTargetRefused)
      .ExpectSaveFile({AppPath(QStringLiteral("新备份.zip")), 1, true})
      .ExpectInfo(backup::kOwnFolderTargetRefused)
      .ExpectSaveFile({path, 1, true})
      .ExpectInfo(QStringLiteral("备份成功！"));

  backup::StartManualBackup(&m_owner);
  // The clock moves on while the dialog is open: the backup keeps the time of the request.
  plat::Clock::SetFixed(kRequested.addSecs(600));
  WaitForWorkers();

  EXPECT_EQ(m_prompts->Pending(), 0);
  const auto log = m_prompts->Log();
  ASSERT_GE(log.size(), 1);
  // The dialog opens in the backup folder, not in the working folder.
  EXPECT_EQ(log[0].text, AppPath(QStringLiteral("自动备份数据/26.1_出纳_手动备份_20240305083005.zip")));
  EXPECT_EQ(log[0].title, QStringLiteral("备份文件|*.zip;*.ZIP"));
  EXPECT_EQ(log[0].detail, QStringLiteral("备份文件")) << "the dialog's own title";
  EXPECT_EQ(DataRows(QStringLiteral("select bakdate,bakfile from xt_baklog")),
            QStringList{QStringLiteral("2024-03-05 08:30:05,") + path});
  EXPECT_FALSE(plat::ui::WaitOverlay::Over(&m_owner)) << "the overlay is gone";
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(BackupCommandTest, TheResultBoxNamesTheLocalBackupAndEachFailedCopy) {
  data::BackupSettings s = AllTargetsSettings();
  s.FtpEnabled = 0;
  m_dm->SetBackup(s);
  backup::TransferSet::Install(
      backup::TransferTarget::Mail,
      std::make_shared<RecordingTransfer>(QStringLiteral("mail"), &m_journal,
                                          QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  backup::TransferSet::Install(
      backup::TransferTarget::Netdisk,
      std::make_shared<RecordingTransfer>(QStringLiteral("netdisk"), &m_journal,
                                          QStringList{QStringLiteral("获取Token失败！详细信息："),
                                                      QStringLiteral("获取Token失败！详细信息：")}));
  const QString path = m_scratch.filePath(QStringLiteral("chosen.zip"));
  m_prompts->ExpectSaveFile({path, 1, true})
      .ExpectInfo(QStringLiteral(
          "本地备份成功！但以下备份副本没有完成：\n邮件备份：b\n百度网盘备份：获取Token失败！"));

  backup::StartManualBackup(&m_owner);
  WaitForWorkers();
  backup::TransferSet::Install(backup::TransferTarget::Mail, nullptr);
  backup::TransferSet::Install(backup::TransferTarget::Netdisk, nullptr);

  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_EQ(m_journal, QStringList({"mail", "mail", "netdisk", "netdisk"}));
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")), QStringList{QStringLiteral("1")});
}

TEST_F(BackupCommandTest, CancelStartsNothing) {
  m_prompts->ExpectSaveFile({QString(), 0, false});
  backup::StartManualBackup(&m_owner);
  EXPECT_FALSE(backup::ManualBackupRunning());
  EXPECT_EQ(plat::ui::WorkerRegistry::Running(), 0);
  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
}

// A manual backup beside a step that rewrites the book copied a book being
// replaced (or failed on the pool that step had closed). It is refused, naming
// the step, before any file is asked for; while it runs, hand-off included, no
// such step starts.
TEST_F(BackupCommandTest, ABackupAndAStepThatRewritesTheBookKeepEachOtherOut) {
  {
    const data::BookStepGate::Ticket compaction = data::BookStepGate::TryTake(data::BookStep::Compaction);
    ASSERT_TRUE(compaction);
    m_prompts->ExpectInfo(QStringLiteral("【压缩数据】正在进行，请等它完成后再试！"));
    backup::StartManualBackup(&m_owner);
    EXPECT_FALSE(backup::ManualBackupRunning());
    EXPECT_EQ(m_prompts->Pending(), 0);
  }

  // What a repair asked for meanwhile is told, as the copy is being sent.
  class AskingTransfer : public backup::BackupTransfer {
   public:
    QString Send(const backup::TransferRequest&) override {
      refusal = data::BookStepGate::TryTake(data::BookStep::Repair).Refusal();
      return QString();
    }
    QString refusal;
  };
  auto transfer = std::make_shared<AskingTransfer>();
  data::BackupSettings s = AllTargetsSettings();
  s.FtpEnabled = 0;
  s.NetdiskEnabled = 0;
  m_dm->SetBackup(s);
  backup::TransferSet::Install(backup::TransferTarget::Mail, transfer);
  const QString path = m_scratch.filePath(QStringLiteral("chosen.zip"));
  m_prompts->ExpectSaveFile({path, 1, true}).ExpectInfo(QStringLiteral("备份成功！"));
  backup::StartManualBackup(&m_owner);
  WaitForWorkers();
  backup::TransferSet::Install(backup::TransferTarget::Mail, nullptr);
  EXPECT_EQ(transfer->refusal, QStringLiteral("【手动备份】正在进行，请等它完成后再试！"));
  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_FALSE(data::BookStepGate::Running().has_value()) << "the book is free once the answer was read";
}

}  // namespace
}  // namespace backuptest
