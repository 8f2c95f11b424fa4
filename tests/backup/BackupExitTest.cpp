// The exit backup: names, folders, the archive's content, the log row, and
// what a failed run must leave alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupLogRow.h"
#include "backup/BackupNames.h"
#include "backup/CopyFailureRecord.h"
#include "backup/ExitBackup.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/WriteBarrier.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"
#include "support/StoppingThread.h"
#include "support/TempAppDir.h"

namespace backuptest {
namespace {

using backup::RunExitBackup;

const QString kArchiveName = QStringLiteral("26.1_出纳_退出备份_20240305085959.zip");
const QString kDataEntry = QStringLiteral("26.1_出纳_退出备份_20240305085959_data.bak");
const QDateTime kBackupTime(QDate(2024, 3, 5), QTime(8, 59, 59));

class BackupExitTest : public BackupTest {
 protected:
  QString Run(const data::BackupSettings& settings) {
    return RunExitBackup(kBackupTime, settings, Transfers(), m_transferFiles, m_cancel);
  }
  QString LastExit() {
    return data::config::ConfigFile().ReadText(data::config::kBak, data::config::kBakLastExit);
  }
  // An old backup that pruning would remove: its row and its archive.
  void AddOldBackup() {
    MakeFile(QStringLiteral("old/old.zip"), "old archive");
    ExecData({QStringLiteral("insert into xt_baklog(baklogid,accountname,bakdate,bakfile,operator) values "
                             "(7,'退出备份','2023-01-01 10:00:00','%1','出纳')")
                  .arg(AppPath(QStringLiteral("old/old.zip"))),
              // The key counter as the program leaves it beside the row.
              QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values('xt_baklog',7)")});
  }
};

TEST_F(BackupExitTest, ArchiveHoldsASoundSnapshotAndThePrintStylesAndIsLogged) {
  ExecData({QStringLiteral("insert into xt_tablekey(tablename,maxkey) values ('probe',41)")});
  MakeFile(QStringLiteral("Print/收入单.fr3"), "<a/>");
  MakeFile(QStringLiteral("Print/子目录/支出单.fr3"), "<b/>");
  MakeFile(QStringLiteral("T_Zip/leftover.txt"), "left by an interrupted run");
  AddOldBackup();

  EXPECT_EQ(Run(AllTargetsSettings()), QString());

  const QString archive = AppPath(QStringLiteral("自动备份数据/")) + kArchiveName;
  ASSERT_TRUE(QFile::exists(archive));
  // What an interrupted run left in the staging folder never goes in.
  EXPECT_EQ(ArchiveNames(archive), QStringList({kDataEntry, QStringLiteral("Print/子目录/支出单.fr3"),
                                                QStringLiteral("Print/收入单.fr3")}));
  EXPECT_EQ(
      CheckStagedDataFile(archive, QStringLiteral("select maxkey from xt_tablekey where tablename='probe'")),
      QStringLiteral("41"));
  EXPECT_EQ(DataRows(QStringLiteral("select accountname,bakdate,bakfile,operator from xt_baklog")),
            QStringList({QStringLiteral("退出备份,2024-03-05 08:59:59,%1,出纳").arg(archive)}));
  EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
  // The hand-off: every target once, in order, with the archive's triple; pruning; the record.
  EXPECT_EQ(m_journal, QStringList({"mail", "netdisk", "ftp"}));
  EXPECT_EQ(m_transferFiles, QStringList({QString(), archive, QStringLiteral("26.1.zip")}));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("old/old.zip"))));
  EXPECT_EQ(LastExit(), QStringLiteral("2024-03-05 09:00:00"));
  EXPECT_TRUE(LogEntries().isEmpty());
}

// Nobody watches the exit's hand-off: the copies that did not arrive are
// kept and told once, at the next start.
TEST_F(BackupExitTest, CopiesThatDidNotArriveAreToldOnceAtTheNextStart) {
  const QString mailFailed =
      QStringLiteral("登录邮件服务器失败！详细信息：服务器【smtp.example.test:587】拒绝登录！");
  const QString ftpFailed =
      QStringLiteral("创建ftp存放目录【u_DataBackup】失败！详细信息：服务器拒绝创建目录！");
  const backup::TransferSet failing =
      Transfers({QStringLiteral("first"), mailFailed}, {}, {QStringLiteral("first"), ftpFailed});
  EXPECT_EQ(RunExitBackup(kBackupTime, AllTargetsSettings(), failing, m_transferFiles, m_cancel), QString());
  EXPECT_EQ(
      backup::TakeExitCopyFailureNotice(),
      QStringLiteral("上次退出系统时的备份（2024-03-05 08:59:59）：本地备份成功！但以下备份副本没有完成：\n"
                     "邮件备份：") +
          mailFailed + QStringLiteral("\nftp服务器备份：") + ftpFailed);
  EXPECT_EQ(backup::TakeExitCopyFailureNotice(), QString());

  // Two programs on one data folder: the second exit's record follows the
  // first's, and an exit whose copies all went leaves both; each is told once.
  const QDateTime later = kBackupTime.addSecs(60);
  EXPECT_EQ(RunExitBackup(kBackupTime, AllTargetsSettings(), Transfers({QStringLiteral("a"), mailFailed}),
                          m_transferFiles, m_cancel),
            QString());
  EXPECT_EQ(RunExitBackup(later, AllTargetsSettings(), Transfers({}, {}, {QStringLiteral("a"), ftpFailed}),
                          m_transferFiles, m_cancel),
            QString());
  EXPECT_EQ(Run(AllTargetsSettings()), QString());
  EXPECT_EQ(
      backup::TakeExitCopyFailureNotice(),
      QStringLiteral("上次退出系统时的备份（2024-03-05 08:59:59）：本地备份成功！但以下备份副本没有完成：\n"
                     "邮件备份：") +
          mailFailed +
          QStringLiteral(
              "\n上次退出系统时的备份（2024-03-05 09:00:59）：本地备份成功！但以下备份副本没有完成：\n"
              "ftp服务器备份：") +
          ftpFailed);
  EXPECT_EQ(backup::TakeExitCopyFailureNotice(), QString());
}

// config.ini takes no write (here a folder stands in its place): the archive
// and its row stay, and the operator reads what was kept and what was not
// recorded, with the copies that did not arrive, since no later start can
// tell them. The failure is logged.
TEST_F(BackupExitTest, AnExitWhoseRecordCannotBeWrittenSaysWhatWasKept) {
  const QString mailFailed = QStringLiteral("登录邮件服务器失败！");
  const QString config = data::config::ConfigFilePath();
  QFile::remove(config);
  ASSERT_TRUE(QDir().mkpath(config));
  const QString answer =
      RunExitBackup(kBackupTime, AllTargetsSettings(), Transfers({QStringLiteral("a"), mailFailed}),
                    m_transferFiles, m_cancel);
  QDir(config).removeRecursively();
  const QString archive = AppPath(QStringLiteral("自动备份数据/")) + kArchiveName;
  EXPECT_EQ(answer, QStringLiteral(
                        "退出系统时的自动备份已保存到【%1】，但本次备份的时间没有记入配置文件：配置文件【%2】"
                        "是一个文件夹，无法写入！\n本地备份成功！但以下备份副本没有完成：\n邮件备份：%3")
                        .arg(archive, config, mailFailed));
  EXPECT_TRUE(QFile::exists(archive));
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")), QStringList{QStringLiteral("1")});
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[S_10000]")) && log[0].contains(QStringLiteral("config.ini")))
      << log[0].toStdString();
}

// A backup folder on a full disk (a small tmpfs in a mount namespace): the
// exit's answer names the cause as the manual backup does.
TEST_F(BackupExitTest, AFullDiskIsNamedInsideTheNamespace) {
  if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {
    GTEST_SKIP() << "runs inside the mount namespace of AFullDiskIsNamed";
  }
  data::BackupSettings s = DefaultSettings();
  s.BakFolder = qEnvironmentVariable(testsupport::kMountedFolderEnv);
  const QString answer = Run(s);
  EXPECT_TRUE(answer.startsWith(QStringLiteral("备份失败！详细信息：")) &&
              answer.contains(QStringLiteral("磁盘空间不足")))
      << answer.toStdString();
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
  EXPECT_TRUE(QDir(s.BakFolder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(LastExit(), QString());
}

TEST(BackupExitOnAFullDisk, AFullDiskIsNamed) {
  QTemporaryDir folder;
  const testsupport::MountedRun run =
      testsupport::RunWithTmpfs(folder.path(), QStringLiteral("size=16k"),
                                QStringLiteral("BackupExitTest.AFullDiskIsNamedInsideTheNamespace"));
  EXPECT_MOUNTED_RUN_PASSED(run);
}

TEST_F(BackupExitTest, BackupFolderAndPrintStyleChoices) {
  MakeFile(QStringLiteral("Print/a.fr3"));
  QDir().mkpath(AppPath(QStringLiteral("chosen")));
  struct Case {
    const char* name;
    QString folder;
    int withPrint;
    QString expectedFolder;
    bool withPrintEntry;
  };
  const Case cases[] = {
      {"empty B_path", QString(), 1, AppPath(QStringLiteral("自动备份数据/")), true},
      {"existing folder", AppPath(QStringLiteral("chosen/")), 0, AppPath(QStringLiteral("chosen/")), false},
      {"existing folder without separator", AppPath(QStringLiteral("chosen")), 2,
       AppPath(QStringLiteral("chosen/")), false},
      {"missing folder", AppPath(QStringLiteral("gone/")), 1, AppPath(QStringLiteral("自动备份数据/")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(AppPath(QStringLiteral("自动备份数据"))).removeRecursively();
    data::BackupSettings s = DefaultSettings();
    s.BakFolder = c.folder;
    s.BakWithPrintStyles = c.withPrint;
    EXPECT_EQ(Run(s), QString());
    const QString archive = c.expectedFolder + kArchiveName;
    ASSERT_TRUE(QFile::exists(archive));
    QStringList expected{kDataEntry};
    if (c.withPrintEntry) expected << QStringLiteral("Print/a.fr3");
    EXPECT_EQ(ArchiveNames(archive), expected);
    QFile::remove(archive);
  }
  EXPECT_FALSE(QFileInfo::exists(AppPath(QStringLiteral("gone"))));
}

TEST_F(BackupExitTest, FailedBackupKeepsNoArchiveLogsAndTouchesNothingElse) {
  struct Case {
    const char* name;
    std::function<void(BackupExitTest&, data::BackupSettings&)> arrange;
    QString archive;
  };
  const Case cases[] = {
      {"data file is not a database",
       [](BackupExitTest& t, data::BackupSettings&) {
         ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::seconds(2)));
         QFile::remove(t.m_app->DataFile() + QStringLiteral("-wal"));
         QFile::remove(t.m_app->DataFile() + QStringLiteral("-shm"));
         QFile file(t.m_app->DataFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write(QByteArray(8192, 'z'));
         file.close();
         data::OpenConnectionPool();
       },
       QStringLiteral("自动备份数据/") + kArchiveName},
      {"archive cannot be written",
       [](BackupExitTest& t, data::BackupSettings& s) {
         QDir().mkpath(t.AppPath(QStringLiteral("chosen/") + kArchiveName));  // a folder in its place
         s.BakFolder = t.AppPath(QStringLiteral("chosen/"));
       },
       QStringLiteral("chosen/") + kArchiveName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddOldBackup();
    data::config::ConfigFile().WriteText(data::config::kBak, data::config::kBakLastExit,
                                         QStringLiteral("2024-01-01 00:00:00"));
    data::BackupSettings s = AllTargetsSettings();
    c.arrange(*this, s);
    m_journal.clear();

    EXPECT_TRUE(Run(s).startsWith(QStringLiteral("备份失败！详细信息：")));

    EXPECT_FALSE(QFileInfo(AppPath(c.archive)).isFile());
    EXPECT_TRUE(m_journal.isEmpty()) << "no hand-off";
    EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("old/old.zip")))) << "no pruning";
    EXPECT_EQ(LastExit(), QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
    const QStringList log = LogEntries();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 09:00:00] [S_10000] [0_-1_-1] ")))
        << log[0].toStdString();
    if (std::string(c.name) != "data file is not a database") {
      EXPECT_EQ(DataRows(QStringLiteral("select baklogid from xt_baklog")), QStringList{"7"});
    }
  }
}

TEST_F(BackupExitTest, RefusedLogRowKeepsTheArchiveAndHandsNothingOff) {
  ExecData(
      {QStringLiteral("insert into xt_baklog(baklogid,accountname,bakdate,bakfile,operator) values "
                      "(0,'退出备份','2024-03-05 08:00:00','x','出纳')")});
  // The archive is whole on the disk without a row: the answer says where it is.
  const QString archive = AppPath(QStringLiteral("自动备份数据/")) + kArchiveName;
  EXPECT_EQ(Run(AllTargetsSettings()),
            backup::ArchiveNotLoggedText(archive, QStringLiteral("备份日志重复！")));
  EXPECT_TRUE(QFile::exists(archive));
  EXPECT_TRUE(m_journal.isEmpty());
  EXPECT_EQ(LastExit(), QString());
}

// A book that stops taking writes while the archive is made (replaced under
// the program, found damaged): the archive is whole, its row cannot be
// written, and the exit's notice says where the archive is.
TEST_F(BackupExitTest, AnArchiveWhoseRowIsRefusedIsNamedInTheAnswer) {
  const QString archive = AppPath(QStringLiteral("自动备份数据/")) + kArchiveName;
  const auto previous = backup::SetStagedSnapshotHook([](const QString&) {
    plat::db::RefuseWrites(data::DataFilePath(), QStringLiteral("数据文件已被替换"));
  });
  const QString answer = Run(AllTargetsSettings());
  backup::SetStagedSnapshotHook(previous);
  plat::db::ClearWriteRefusals();
  EXPECT_EQ(answer, backup::ArchiveNotLoggedText(archive, QStringLiteral("保存失败！数据文件已被替换！")));
  EXPECT_EQ(CheckStagedDataFile(archive),
            DataRows(QStringLiteral("select count(*) from xt_tablekey")).value(0));
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
  EXPECT_TRUE(m_journal.isEmpty());
  EXPECT_EQ(LastExit(), QString());
}

// Another program keeps the write lock past the row's first wait (here a
// handle outside the pool, as another program's is): the row is tried again
// and written once the lock comes free, and the first try's failure is logged.
TEST_F(BackupExitTest, ARowKeptFromTheLockPastOneWaitIsWrittenOnALaterTry) {
  plat::db::UniqueHandle other(plat::db::OpenKeyedHandle(data::DataFilePath(), testsupport::FactoryPassword(),
                                                         plat::db::OpenMode::ReadWrite));
  std::atomic<bool> holding{false};
  // Taken once the snapshot is staged: the archive is made, the row waits.
  const auto previous = backup::SetStagedSnapshotHook([&](const QString&) {
    plat::db::ExecDirect(other.get(), "BEGIN IMMEDIATE");
    holding = true;
  });
  std::atomic<bool> stop{false};
  testsupport::StoppingThread releaser(stop, [&] {
    // Lets the lock go once the first try has given up and said so.
    while (!stop) {
      if (holding && !LogEntries().isEmpty()) {
        plat::db::ExecDirect(other.get(), "ROLLBACK");
        holding = false;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const QString answer = Run(DefaultSettings());
  backup::SetStagedSnapshotHook(previous);
  releaser.Join();
  if (holding) plat::db::ExecDirect(other.get(), "ROLLBACK");

  EXPECT_EQ(answer, QString());
  const QString archive = AppPath(QStringLiteral("自动备份数据/")) + kArchiveName;
  EXPECT_EQ(DataRows(QStringLiteral("select bakfile from xt_baklog")), QStringList{archive});
  EXPECT_EQ(LastExit(), QStringLiteral("2024-03-05 09:00:00"));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[S_10000]")) && log[0].contains(QStringLiteral("xt_baklog")))
      << log[0].toStdString();
}

TEST_F(BackupExitTest, OperatorNameIsMadeSafeForTheFileNameOnly) {
  core::CurrentStaffName = QStringLiteral("a/b\\c'd");
  EXPECT_EQ(Run(DefaultSettings()), QString());
  const QString archive = AppPath(QStringLiteral("自动备份数据/26.1_a_b_c'd_退出备份_20240305085959.zip"));
  ASSERT_TRUE(QFile::exists(archive));
  EXPECT_EQ(ArchiveNames(archive),
            QStringList{QStringLiteral("26.1_a_b_c'd_退出备份_20240305085959_data.bak")});
  EXPECT_EQ(DataRows(QStringLiteral("select operator,bakfile from xt_baklog")),
            QStringList{QStringLiteral("a/b\\c'd,") + archive});
}

TEST(BackupNamesTest, NamesAndSafeComponents) {
  const backup::BackupNames names(QStringLiteral("出纳"), backup::kKindManual,
                                  QDateTime(QDate(2024, 1, 15), QTime(9, 30, 12)));
  EXPECT_EQ(names.StagedDataFileName(), QStringLiteral("26.1_出纳_手动备份_20240115093012_data.bak"));
  EXPECT_EQ(names.ArchiveFileName(), QStringLiteral("26.1_出纳_手动备份_20240115093012.zip"));
  EXPECT_EQ(backup::BackupDateText(QDateTime(QDate(2024, 1, 15), QTime(21, 5, 2))),
            QStringLiteral("2024-01-15 21:05:02"));
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("出纳"), QStringLiteral("出纳")},
      {QStringLiteral("a/b"), QStringLiteral("a_b")},
      {QStringLiteral("..\\x"), QStringLiteral(".._x")},
      {QStringLiteral("tab\there"), QStringLiteral("tab_here")},
      {QStringLiteral("O'Brien"), QStringLiteral("O'Brien")},
      {QString(), QString()},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(backup::FileNameComponent(in), out) << in.toStdString();
}

}  // namespace
}  // namespace backuptest
