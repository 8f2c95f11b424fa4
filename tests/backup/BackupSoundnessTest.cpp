// A backup is good before it is called good: the snapshot is checked, only
// what this run staged goes in, an old file at the target survives a failed
// run, the program's own files are never a target, and every copy that did
// not go is named.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupHandoff.h"
#include "backup/BackupTarget.h"
#include "backup/ExitBackup.h"
#include "backup/ManualBackup.h"
#include "backup/RestoreArchiveCheck.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "datamodule/TClt_DM1.h"
#include "platform/archive/ZipWriter.h"
#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"

namespace backuptest {
namespace {

const QDateTime kTime(QDate(2024, 3, 5), QTime(8, 30, 5));
const QString kManualEntry = QStringLiteral("26.1_出纳_手动备份_20240305083005_data.bak");

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Puts a hook on the staged snapshot for one test.
struct SnapshotHook {
  explicit SnapshotHook(backup::StagedSnapshotHook hook) { backup::SetStagedSnapshotHook(std::move(hook)); }
  ~SnapshotHook() { backup::SetStagedSnapshotHook({}); }
};

class ThrowingTransfer : public backup::BackupTransfer {
 public:
  QString Send(const backup::TransferRequest&) override {
    throw plat::FileError(QStringLiteral("网络已断开"));
  }
};

class BackupSoundnessTest : public BackupTest {
 protected:
  backup::ManualBackupResult Run(const QString& path, const data::BackupSettings& s,
                                 const backup::TransferSet& transfers) {
    return backup::RunManualBackup(path, kTime, s, transfers, m_transferFiles, m_cancel);
  }
  backup::ManualBackupResult Run(const QString& path, const data::BackupSettings& s = DefaultSettings()) {
    return Run(path, s, Transfers());
  }
  QString Target() const { return m_scratch.filePath(QStringLiteral("target.zip")); }

  // Overwrites the root page of `table` in the data file with bytes that do
  // not decrypt, after every committed page is in the file.
  void DamageTablePage(const QString& table) {
    int pageSize = 0;
    {
      plat::db::Connection c(core::DbPoolName);
      plat::db::ExecDirect(c.Handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
      pageSize = plat::db::CipherPageSize(c.Handle());
    }
    const int page = DataRows(QStringLiteral("select rootpage from sqlite_master where name='%1'").arg(table))
                         .value(0)
                         .toInt();
    ASSERT_GT(page, 1);
    QFile file(data::DataFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(pageSize, '\x5a')), pageSize);
  }
};

// The check opens the snapshot with the key and reads its schema: what a copy
// can get wrong (its first page, a short file) fails there.
TEST_F(BackupSoundnessTest, ASnapshotThatFailsItsCheckIsNoBackup) {
  const QString target = Target();
  const std::vector<std::pair<const char*, backup::StagedSnapshotHook>> damages = {
      {"first page",
       [](const QString& staged) {
         QFile file(staged);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.seek(100);
         file.write(QByteArray(512, '\x5a'));
       }},
      {"short file", [](const QString& staged) { QFile::resize(staged, QFileInfo(staged).size() / 2); }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    SnapshotHook hook(damage);
    const backup::ManualBackupResult manual = Run(target, AllTargetsSettings());
    const QString exit =
        backup::RunExitBackup(kTime, AllTargetsSettings(), Transfers(), m_transferFiles, m_cancel);

    EXPECT_FALSE(manual.ok);
    EXPECT_TRUE(manual.Text().startsWith(QStringLiteral("备份失败！详细信息：备份的数据文件未通过检查")))
        << manual.Text().toStdString();
    EXPECT_TRUE(exit.startsWith(QStringLiteral("备份失败！详细信息：备份的数据文件未通过检查")))
        << "the exit names the cause as the manual backup does: " << exit.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("自动备份数据"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
    EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
    EXPECT_TRUE(m_journal.isEmpty()) << "nothing is sent";
  }
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 4);
  for (const QString& line : log)
    EXPECT_TRUE(line.contains(QStringLiteral("[S_10000]"))) << line.toStdString();
}

TEST_F(BackupSoundnessTest, LeftoversNeverEnterABackupAndNeverStay) {
  MakeFile(QStringLiteral("Print/own.fr3"), "<own/>");
  MakeFile(QStringLiteral("T_Zip/Print/planted.fr3"), "<planted/>");
  MakeFile(QStringLiteral("T_Zip/old_data.bak"), "half a snapshot");
  const QString target = Target();
  QFile(plat::archive::PartialArchivePath(target)).open(QIODevice::WriteOnly);
  QFile(plat::archive::PartialArchivePath(target) + QStringLiteral(".Ab12Cd")).open(QIODevice::WriteOnly);
  QFile(m_scratch.filePath(QStringLiteral("download.zip.partial"))).open(QIODevice::WriteOnly);
  QFile(m_scratch.filePath(QStringLiteral("someone else's.zip"))).open(QIODevice::WriteOnly);
  data::BackupSettings s = DefaultSettings();
  s.BakWithPrintStyles = 0;

  ASSERT_TRUE(Run(target, s).ok);

  EXPECT_EQ(ArchiveNames(target), QStringList{kManualEntry});
  EXPECT_EQ(QDir(m_scratch.path()).entryList(QDir::Files),
            QStringList({QStringLiteral("download.zip.partial"), QStringLiteral("someone else's.zip"),
                         QStringLiteral("target.zip")}));
  EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
}

TEST_F(BackupSoundnessTest, AStartRemovesArchivesThatAKilledBackupLeft) {
  MakeFile(QStringLiteral("自动备份数据/26.1_出纳_退出备份_20240301.zip"), "a good archive");
  MakeFile(QStringLiteral("自动备份数据/26.1_出纳_退出备份_20240305.zip.zoravin-partial"), "half");
  MakeFile(QStringLiteral("自动备份数据/26.1_出纳_退出备份_20240305.zip.zoravin-partial.x1Y2z3"), "half");

  { data::TClt_DM1 dm; }

  EXPECT_EQ(QDir(AppPath(QStringLiteral("自动备份数据"))).entryList(QDir::Files),
            QStringList{QStringLiteral("26.1_出纳_退出备份_20240301.zip")});
}

TEST_F(BackupSoundnessTest, AFailingArchiveLeavesTheOldFileWhole) {
  const QString target = Target();
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the backup of last week");
  old.close();
  // A staged style that cannot be read fails the archive after the snapshot.
  SnapshotHook unreadable([](const QString& staged) {
    const QString print = QFileInfo(staged).absolutePath() + QStringLiteral("/Print");
    QDir().mkpath(print);
    QFile::link(QStringLiteral("/nonexistent/gone.fr3"), print + QStringLiteral("/x.fr3"));
  });

  const backup::ManualBackupResult result = Run(target);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(Read(target), QByteArray("the backup of last week"));
  EXPECT_EQ(QDir(m_scratch.path()).entryList(QDir::Files), QStringList{QStringLiteral("target.zip")});
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());

  // Without the fault the new archive replaces the old file.
  backup::SetStagedSnapshotHook({});
  ASSERT_TRUE(Run(target).ok);
  EXPECT_EQ(ArchiveNames(target), QStringList{kManualEntry});
}

// More print styles than a restore takes: no archive, no row, the reason named.
TEST_F(BackupSoundnessTest, MorePrintStylesThanARestoreTakesAreNoBackup) {
  const QString print = AppPath(QStringLiteral("Print"));
  QDir().mkpath(print);
  const int present = int(QDir(print).entryList(QDir::Files).size());
  for (int i = present; i < backup::kMaxBackupEntries; ++i) {
    QFile style(print + QStringLiteral("/s%1.fr3").arg(i));
    ASSERT_TRUE(style.open(QIODevice::WriteOnly));
  }
  const backup::ManualBackupResult result = Run(Target());
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.Text().contains(QStringLiteral("这样的备份无法恢复"))) << result.Text().toStdString();
  EXPECT_FALSE(QFileInfo::exists(Target()));
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());

  // One style fewer, and the archive is written.
  ASSERT_TRUE(QFile::remove(print + QStringLiteral("/s%1.fr3").arg(backup::kMaxBackupEntries - 1)));
  ASSERT_TRUE(Run(Target()).ok);
  EXPECT_EQ(ArchiveNames(Target()).size(), backup::kMaxBackupEntries);
}

TEST_F(BackupSoundnessTest, TheProgramsOwnFilesAreNeverATarget) {
  MakeFile(QStringLiteral("Print/收入单.fr3"), "<a/>");
  MakeFile(QStringLiteral("Print_bak/收入单.fr3"), "<a/>");
  MakeFile(QStringLiteral("config.ini"), "[Bak_Cfg]\n");
  MakeFile(QStringLiteral("Navigator/navigator.js"), "var pages = [];");
  MakeFile(QStringLiteral("Template/收入单资料导入模板.xls"), "a workbook");
  // The refusal says what is refused: overwriting a file of the program's,
  // or putting a new one among them.
  const QString overwrite = backup::kOwnFileTargetRefused;
  const QString folder = backup::kOwnFolderTargetRefused;
  const QList<QPair<QString, QString>> refused = {
      {data::DataFilePath(), overwrite},
      {AppPath(QStringLiteral("TP_gridcfg.MDB")), overwrite},
      {data::DataFilePath() + QStringLiteral("-wal"), overwrite},
      {AppPath(QStringLiteral("config.ini")), overwrite},
      {AppPath(QStringLiteral("Print/收入单.fr3")), overwrite},
      {AppPath(QStringLiteral("Print_bak/收入单.fr3")), overwrite},
      {AppPath(QStringLiteral("Navigator/navigator.js")), overwrite},
      {AppPath(QStringLiteral("Template/收入单资料导入模板.xls")), overwrite},
      {AppPath(QStringLiteral("备份.zip")), folder},
      {AppPath(QStringLiteral("Print/新备份.zip")), folder},
      {QCoreApplication::applicationFilePath(), overwrite},
  };
  const QByteArray dataBefore = Read(data::DataFilePath());
  for (const auto& [path, text] : refused) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(backup::RefusedBackupTarget(path), text);
    const bool existed = QFile::exists(path);
    const QByteArray before = Read(path);
    const backup::ManualBackupResult result = Run(path);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.reason.contains(text)) << result.reason.toStdString();
    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(QFile::exists(path), existed);
  }
  EXPECT_EQ(Read(data::DataFilePath()), dataBefore);
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("ErrorLog/备份.zip"))), folder);
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("T_Zip/x.zip"))),
            backup::kStagingTargetRefused);
  // Inside the data folder only its backup folders take an archive: the
  // automatic one and the configured one (never Print, even when configured).
  const QString configured = AppPath(QStringLiteral("我的备份/"));
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("自动备份数据/x.zip"))), QString());
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("自动备份数据/月/x.zip"))), QString());
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("我的备份/x.zip")), configured), QString());
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("我的备份/x.zip"))), folder);
  EXPECT_EQ(
      backup::RefusedBackupTarget(AppPath(QStringLiteral("Print/x.zip")), AppPath(QStringLiteral("Print"))),
      folder);
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("x.zip")), AppPath(QString())), folder)
      << "the data folder is no backup folder, even when configured: archives beside the book go with it";
  EXPECT_EQ(backup::RefusedBackupTarget(AppPath(QStringLiteral("Template/x.zip")), AppPath(QString())),
            folder);
  // Anywhere outside it they may go.
  EXPECT_EQ(backup::RefusedBackupTarget(Target()), QString());
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
}

// The copy is the book's own bytes: a page damaged in the book is damaged in
// the copy, and opening it reads the schema only. Every page is checked
// before anything is kept, sent or pruned.
TEST_F(BackupSoundnessTest, ABookWithADamagedPageIsNeverBackedUpAndTheOlderArchivesStay) {
  data::BackupSettings s = AllTargetsSettings();
  s.BakRetentionDays = 1;
  ASSERT_EQ(backup::RunExitBackup(kTime.addDays(-10), s, Transfers(), m_transferFiles, m_cancel), QString());
  const QStringList archives = QDir(AppPath(QStringLiteral("自动备份数据"))).entryList(QDir::Files);
  ASSERT_EQ(archives.size(), 1);
  m_journal.clear();
  const QString target = Target();
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the backup of last week");
  old.close();
  DamageTablePage(QStringLiteral("ss_sale"));

  const backup::ManualBackupResult manual = Run(target, s);
  const QString exit = backup::RunExitBackup(kTime, s, Transfers(), m_transferFiles, m_cancel);

  EXPECT_FALSE(manual.ok);
  EXPECT_TRUE(manual.Text().startsWith(
      QStringLiteral("备份失败！详细信息：备份的数据文件未通过检查：数据文件已损坏")))
      << manual.Text().toStdString();
  EXPECT_EQ(exit, manual.Text()) << "the exit says what the manual backup says";
  EXPECT_EQ(Read(target), QByteArray("the backup of last week"));
  EXPECT_EQ(QDir(AppPath(QStringLiteral("自动备份数据"))).entryList(QDir::Files), archives);
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")), QStringList{QStringLiteral("1")});
  EXPECT_TRUE(m_journal.isEmpty()) << "nothing is sent";
  EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
  const QStringList log = LogEntries();
  // The operator reads a short line; the engine's own report goes to the log.
  EXPECT_EQ(manual.Text().count(QLatin1Char('\n')), 1) << manual.Text().toStdString();
  ASSERT_EQ(log.size(), 2);
  for (const QString& line : log)
    EXPECT_TRUE(line.contains(QStringLiteral("*** in database main ***"))) << line.toStdString();
}

// A lost write (an index or a table page as it was 40 saves earlier) reads
// and walks as sound: the copy's indexes are matched against its tables, so no archive of
// such a book is kept and every archive kept restores. A stale page that
// leaves the book consistent is no damage: the backup takes it as it is.
TEST_F(BackupSoundnessTest, AnIndexPageAsItWasSavesEarlierIsNeverBackedUp) {
  struct Case {
    const char* page;
    const char* save;
    bool refused;
    QString told = {};  // what the refusal says is damaged, and where it sends the operator
    QString logged = QStringLiteral("ix_probe_owner");
    QStringList before = {};  // saved before the older copy of the page
    QString says = {};        // a part of what the operator reads, which the exit backup says alike
  };
  const Case cases[] = {
      {"ix_probe_owner", "insert into probe_a(id,owner,note) values(%1,%1,'x')", true, ""},
      // The table's page as it was: its index lists 40 rows it lost.
      {"probe_a", "insert into probe_a(id,owner,note) values(%1,%1,'x')", true},
      {"probe_a", "update probe_a set note='save %1' where id=1", false},
      // The bills' page as it was before SR-1 was re-priced and voided: the
      // bills' indexes that hold the amount and the state differ from it alike.
      {"ss_sale",
       "update ss_sale set t_amt=999.99, billstate=1 where saleid=%1-40",
       true,
       QStringLiteral("数据文件已损坏：收入单有 1 条记录与账上所列不符（单号 "
                      "SR-1）。本次备份未保存，原有的备份都保留着。\n"
                      "【修复数据】找不回最后保存的记录，请用【恢复数据】恢复最近一次的备份！"),
       QStringLiteral("table ss_sale holds 1 rows otherwise than its indexes list them"),
       {QStringLiteral("insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt) "
                       "values(1,0,'SR-1','2024-03-05','2024-03-05',1.25),"
                       "(2,1,'SR-2','2024-03-05','2024-03-05',2.25)")}},
      // The bills lost are told by their kind, as the check after the login
      // and the repair tell them, in the exit backup's answer too.
      {"ss_sale",
       "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt) "
       "values(100+%1,0,'SR-L%1','2024-03-05','2024-03-05',1.25)",
       true,
       {},
       QStringLiteral("ss_sale"),
       {},
       QStringLiteral("数据文件已损坏：收入单少了 40 条记录")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    if (!c.before.isEmpty()) ExecData(c.before);
    const QString target = Target();
    QFile::remove(target);
    {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("the backup of last week");
    }
    PutBackStalePage(QString::fromUtf8(c.page), QString::fromUtf8(c.save));
    const backup::ManualBackupResult manual = Run(target);
    if (c.refused) {
      EXPECT_FALSE(manual.ok);
      EXPECT_TRUE(manual.Text().startsWith(
          QStringLiteral("备份失败！详细信息：备份的数据文件未通过检查：数据文件已损坏")))
          << manual.Text().toStdString();
      EXPECT_TRUE(manual.Text().endsWith(c.told)) << manual.Text().toStdString();
      EXPECT_EQ(Read(target), QByteArray("the backup of last week"));
      EXPECT_TRUE(LogEntries().join(QString()).contains(c.logged));
      if (!c.says.isEmpty()) {
        EXPECT_TRUE(manual.Text().contains(c.says)) << manual.Text().toStdString();
        const QString exit =
            backup::RunExitBackup(kTime, AllTargetsSettings(), Transfers(), m_transferFiles, m_cancel);
        EXPECT_EQ(exit, manual.Text()) << "the exit says what the manual backup says";
      }
    } else {
      EXPECT_TRUE(manual.ok) << manual.Text().toStdString();
      EXPECT_EQ(CheckStagedDataFile(target, QStringLiteral("select note from probe_a where id=1")),
                QStringLiteral("first"));
    }
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
  }
}

// A department deleted, the departments' page then put back as it was: the
// table and its one index differ and nothing shows which was saved last. No
// archive keeps such a book, and the refusal names the row and what each
// side holds, as the check after the login does.
TEST_F(BackupSoundnessTest, RowsInDoubtAreNamedWithBothSidesAndNeverBackedUp) {
  ExecData({QStringLiteral("insert into aa_department(departmentid,name) values(942,'销售部')")});
  PutBackStalePage(QStringLiteral("aa_department"),
                   QStringLiteral("delete from aa_department where departmentid=%1+901"));
  const QString target = Target();
  const backup::ManualBackupResult manual = Run(target);
  EXPECT_FALSE(manual.ok);
  EXPECT_EQ(
      manual.Text(),
      QStringLiteral(
          "备份失败！详细信息：备份的数据文件未通过检查：数据文件已损坏：有 1 条记录账上与索引中不一致，"
          "不能确定哪一处是最后保存的内容：部门【销售部】：账上有，索引中没有。本次备份未保存，原有的备份都保"
          "留着。\n"
          "请用【恢复数据】恢复最近一次的备份；确认账上的内容是最后保存的内容时，也可以用【修复数据】"
          "按账上的内容重建索引！"));
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(LogEntries().join(QString()).contains(
      QStringLiteral("table aa_department and one of its indexes differ")));
}

TEST_F(BackupSoundnessTest, EveryCopyThatDidNotGoIsNamed) {
  struct Case {
    const char* name;
    data::BackupSettings settings;
    QStringList mail, netdisk, ftp;
    bool throwing;
    QString text;
  };
  data::BackupSettings incomplete = AllTargetsSettings();
  incomplete.MailRecipients.clear();
  incomplete.NetdiskEnabled = 0;
  const QString heading = backup::kCopiesFailedHeading + QLatin1Char('\n');
  const QList<Case> cases = {
      {"all went", AllTargetsSettings(), {}, {}, {}, false, QStringLiteral("备份成功！")},
      {"a retry that went",
       AllTargetsSettings(),
       {QStringLiteral("验证失败！")},
       {},
       {},
       false,
       QStringLiteral("备份成功！")},
      {"servers down",
       AllTargetsSettings(),
       {QStringLiteral("first"), QStringLiteral("连接邮件服务器失败！详细信息：无法连接服务器【m:587】！")},
       {QStringLiteral("first"), QStringLiteral("获取Token失败！详细信息：服务器没有返回任何内容！")},
       {QStringLiteral("x"), QStringLiteral("登录ftp服务器失败！详细信息：登录被服务器【f:21】拒绝！")},
       false,
       heading + QStringLiteral("邮件备份：连接邮件服务器失败！详细信息：无法连接服务器【m:587】！\n"
                                "百度网盘备份：获取Token失败！详细信息：服务器没有返回任何内容！\n"
                                "ftp服务器备份：登录ftp服务器失败！详细信息：登录被服务器【f:21】拒绝！")},
      {"incomplete settings",
       incomplete,
       {},
       {},
       {},
       false,
       heading + QStringLiteral("邮件备份：备份设置不完整，未发送！")},
      {"a transfer that throws",
       AllTargetsSettings(),
       {},
       {},
       {},
       true,
       heading + QStringLiteral("备份副本的发送中断！详细信息：网络已断开")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backup::TransferSet transfers = Transfers(c.mail, c.netdisk, c.ftp);
    if (c.throwing) transfers.netdisk = std::make_shared<ThrowingTransfer>();
    const backup::ManualBackupResult result =
        Run(m_scratch.filePath(QStringLiteral("copy%1.zip").arg(++n)), c.settings, transfers);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.Text(), c.text);
  }
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")), QStringList{QStringLiteral("5")});
}

TEST_F(BackupSoundnessTest, TheBackupBeforeAnEraseGoesToTheAutomaticFolderWithItsRow) {
  MakeFile(QStringLiteral("Print/own.fr3"), "<own/>");
  ASSERT_EQ(backup::RunBackupBeforeErase(kTime), QString());
  const QString archive = AppPath(QStringLiteral("自动备份数据/26.1_出纳_初始化前备份_20240305083005.zip"));
  EXPECT_EQ(ArchiveNames(archive),
            QStringList({QStringLiteral("26.1_出纳_初始化前备份_20240305083005_data.bak"),
                         QStringLiteral("Print/own.fr3")}));
  EXPECT_NE(CheckStagedDataFile(archive).left(1), QStringLiteral("<"));
  EXPECT_EQ(DataRows(QStringLiteral("select accountname,bakfile,operator from xt_baklog")),
            QStringList{QStringLiteral("初始化前备份,%1,出纳").arg(archive)});

  SnapshotHook damage([](const QString& staged) { QFile::resize(staged, 100); });
  const QString failed = backup::RunBackupBeforeErase(kTime.addSecs(1));
  EXPECT_FALSE(failed.isEmpty());
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")), QStringList{QStringLiteral("1")});
  EXPECT_EQ(LogEntries().size(), 1);
}

}  // namespace
}  // namespace backuptest
