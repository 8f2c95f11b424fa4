// The backup settings dialog's values without the window: loading config.ini
// with the dialog's defaults, the save's checks in their order, the one-piece
// write with protected secrets and the next planned backup time, and the copy
// a test button runs on.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BackupFixture.h"
#include "backup/BackupConfigValues.h"
#include "backup/BackupTarget.h"
#include "data/ConfigFile.h"
#include "platform/os/IniFile.h"
#include "settings/SettingsValues.h"
#include "support/FileWritesRefused.h"

namespace backuptest {
namespace {

using backup::BackupConfigField;
using backup::BackupConfigValues;
using backup::BackupTarget;

// Works on config.ini in the test's folder and calls the loading, checking and saving functions
// directly. The company name is a global that the default remote folders contain, so it is set for
// each test and cleared afterwards.
class BackupSettingsValuesTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    settings::CompanyName = QStringLiteral("测试公司");
  }
  void TearDown() override {
    settings::CompanyName = QString();
    BackupTest::TearDown();
  }
  QString ConfigPath() const { return AppPath(QStringLiteral("config.ini")); }
  void WriteConfig(const QByteArray& text) {
    QFile f(ConfigPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Gives the bytes as they lie on disk, which Load cannot show because it returns the secrets in
  // readable form. A file that cannot be opened gives an empty result.
  QByteArray RawConfig() const {
    QFile f(ConfigPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Every call opens config.ini afresh, so after a save it shows what was really written. The
  // fixed moment is the fallback for a missing or unreadable time.
  BackupConfigValues Load() { return backup::LoadBackupConfigValues(data::config::ConfigFile(), m_now); }
  // Values that pass every check.
  static BackupConfigValues Complete() {
    // Mail, FTP and netdisk stay switched off, so their empty servers, users and folders are not
    // checked. A test switches on just the part it wants refused.
    BackupConfigValues v;
    v.intervalDays = QStringLiteral("1");
    v.timeOfDay = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
    v.localFolder = QStringLiteral("/data/backup/");
    v.retentionDays = QStringLiteral("30");
    v.mailPort = QStringLiteral("25");
    v.ftpPort = QStringLiteral("21");
    return v;
  }
};

// No config.ini is written here, so each value has to come from the loader's own defaults.
TEST_F(BackupSettingsValuesTest, WithoutConfigEveryFieldShowsItsDefault) {
  const BackupConfigValues v = Load();
  EXPECT_TRUE(v.onExit);
  EXPECT_TRUE(v.withPrint);
  EXPECT_FALSE(v.mailOn || v.ftpOn || v.netdiskOn || v.timedSoftware || v.timedDatabase);
  EXPECT_EQ(v.intervalDays, QStringLiteral("1"));
  EXPECT_EQ(v.timeOfDay, m_now);
  EXPECT_EQ(v.localFolder, AppPath(QStringLiteral("自动备份数据/")));
  EXPECT_EQ(v.retentionDays, QStringLiteral("30"));
  EXPECT_EQ(v.mailHost, backup::kDefaultMailHost);
  EXPECT_EQ(v.mailPort, QStringLiteral("25"));
  EXPECT_EQ(v.ftpPort, QStringLiteral("21"));
  EXPECT_EQ(v.ftpFolder, QStringLiteral("u_DataBackup/26.1/测试公司"));
  EXPECT_EQ(v.netdiskFolder, QStringLiteral("u_DataBackup/26.1/测试公司"));
  EXPECT_TRUE(v.storedNextDate.isEmpty());
}

TEST_F(BackupSettingsValuesTest, StoredValuesLoadByTheKeyRules) {
  WriteConfig(
      "[Bak_Cfg]\nB_flag0=abc\nB_print0=2\nB_retentiondays=-5\nB_cfgdate=2024-05-01 10:30:00\n"
      "B_nextdate1=x\n[Email_Cfg]\nE_flag=1\nE_host=\nE_port=abc\nE_password=plain-typed\n"
      "[Ftp_Cfg]\nF_folder=\" \"\nF_port=2121\n[Baidu_NetDisk_Cfg]\nB_N_folder=\n");
  const BackupConfigValues v = Load();
  EXPECT_TRUE(v.onExit);     // letters give the default 1
  EXPECT_TRUE(v.withPrint);  // any value but 0 ticks
  // Loading does not correct the number; -5 is shown as stored and becomes 0 only when the field
  // is left or the settings are checked.
  EXPECT_EQ(v.retentionDays, QStringLiteral("-5"));
  EXPECT_EQ(v.timeOfDay, QDateTime(QDate(2024, 5, 1), QTime(10, 30, 0)));
  EXPECT_EQ(v.storedNextDate, QStringLiteral("x"));
  EXPECT_TRUE(v.mailOn);
  EXPECT_EQ(v.mailHost, QString());  // present and empty stays empty
  EXPECT_EQ(v.mailPort, QStringLiteral("25"));
  EXPECT_EQ(v.mailPassword, QStringLiteral("plain-typed"));  // an older file's plain secret
  EXPECT_EQ(v.ftpFolder, QStringLiteral(" "));
  EXPECT_EQ(v.ftpPort, QStringLiteral("2121"));
  // Here a key that is present but empty gives the default folder, unlike the mail server above,
  // which stays empty. The FTP folder shows that a quoted blank counts as a value.
  EXPECT_EQ(v.netdiskFolder, QStringLiteral("u_DataBackup/26.1/测试公司"));

  WriteConfig("[Bak_Cfg]\nB_cfgdate=not a date\n");
  EXPECT_EQ(Load().timeOfDay, m_now);
}

TEST_F(BackupSettingsValuesTest, SaveChecksRefuseTheFirstMissingFieldInOrder) {
  struct Case {
    const char* name;
    std::function<void(BackupConfigValues&)> change;
    QString message;
    BackupConfigField field;
  };
  // 501 characters is one more than allowed. The case that cuts this text to 500 shows that the
  // limit itself still passes.
  const QString tooLong = QString(501, QLatin1Char('a'));
  const Case cases[] = {
      {"all set", [](BackupConfigValues&) {}, QString(), BackupConfigField::None},
      {"folder empty", [](BackupConfigValues& v) { v.localFolder.clear(); },
       QStringLiteral("本地备份路径不能为空，请重新选择！"), BackupConfigField::LocalFolder},
      {"folder empty, no backup on exit",
       [](BackupConfigValues& v) {
         // The local folder is required only when a backup on exit is wanted, so the same empty
         // folder passes here.
         v.localFolder.clear();
         v.onExit = false;
       },
       QString(), BackupConfigField::None},
      {"folder 501", [&](BackupConfigValues& v) { v.localFolder = tooLong; },
       QStringLiteral("本地备份路径太长，请重新选择！"), BackupConfigField::LocalFolder},
      {"folder 500", [&](BackupConfigValues& v) { v.localFolder = tooLong.left(500); }, QString(),
       BackupConfigField::None},
      {"mail on, server and sender empty", [](BackupConfigValues& v) { v.mailOn = true; },
       QStringLiteral("邮件服务器不能为空，请重新输入！"), BackupConfigField::MailHost},
      {"mail on, blanks count as content",
       [](BackupConfigValues& v) {
         v.mailOn = true;
         // Blanks are not trimmed before the check, so three fields holding one blank each pass,
         // and the first one refused is the empty recipient.
         v.mailHost = v.mailUser = v.mailPassword = QStringLiteral(" ");
       },
       QStringLiteral("收件邮箱不能为空，请重新输入！"), BackupConfigField::MailRecipients},
      {"ftp on",
       [](BackupConfigValues& v) {
         v.ftpOn = true;
         v.ftpHost = QStringLiteral("h");
       },
       QStringLiteral("用户名不能为空，请重新输入！"), BackupConfigField::FtpUser},
      {"ftp folder",
       [](BackupConfigValues& v) {
         v.ftpOn = true;
         v.ftpHost = v.ftpUser = v.ftpPassword = QStringLiteral("x");
       },
       QStringLiteral("ftp存放目录不能为空，请重新输入！"), BackupConfigField::FtpFolder},
      {"netdisk code", [](BackupConfigValues& v) { v.netdiskOn = true; },
       QStringLiteral("授权码不能为空，请重新输入！"), BackupConfigField::NetdiskCode},
      {"netdisk folder",
       [](BackupConfigValues& v) {
         v.netdiskOn = true;
         v.netdiskCode = QStringLiteral("c");
       },
       QStringLiteral("百度网盘存放目录不能为空，请重新输入！"), BackupConfigField::NetdiskFolder},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh set of values, because CheckBeforeSave corrects the numbers
    // in the object it is given.
    BackupConfigValues v = Complete();
    c.change(v);
    const backup::BackupConfigRefusal r = backup::CheckBeforeSave(v);
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(r.field, c.field) << c.name;
  }
}

// A backup folder is never one of the program's own working folders: a
// manual backup named like a template or a page there would replace it.
TEST_F(BackupSettingsValuesTest, TheProgramsOwnFoldersAreRefusedAsTheBackupFolder) {
  QDir().mkpath(AppPath(QStringLiteral("Template/sub")));
  QDir().mkpath(AppPath(QStringLiteral("我的备份")));
  QDir().mkpath(AppPath(QStringLiteral("Navigator")));
  // The link has a harmless name but leads to Navigator, so it is refused only if the check
  // follows links to the real folder.
  QFile::link(AppPath(QStringLiteral("Navigator")), AppPath(QStringLiteral("导航链接")));
  struct Case {
    QString folder;
    bool refused;
  };
  // The list covers a folder below a refused one, a different spelling in upper and lower case, a
  // link and the data folder itself. Two folders inside the data folder are accepted, so lying
  // there is not in itself a reason for refusal.
  const Case cases[] = {
      {AppPath(QStringLiteral("Template/")), true},
      {AppPath(QStringLiteral("Template/sub/")), true},
      {AppPath(QStringLiteral("template/")), true},
      {AppPath(QStringLiteral("Navigator/")), true},
      {AppPath(QStringLiteral("导航链接/")), true},
      {AppPath(QStringLiteral("MyFile/")), true},
      {AppPath(QStringLiteral("Print_bak/")), true},
      {AppPath(QStringLiteral("Print/")), true},
      {AppPath(QStringLiteral("T_Zip/")), true},
      {AppPath(QStringLiteral("自动备份数据/")), false},
      {AppPath(QStringLiteral("我的备份/")), false},
      // The data folder itself: the backups would lie beside the book and go with it.
      {QDir::cleanPath(AppPath(QString())) + QLatin1Char('/'), true},
      {QStringLiteral("/data/backup/"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    // Complete has the backup on exit switched on, so the folder is really checked.
    BackupConfigValues v = Complete();
    v.localFolder = c.folder;
    const backup::BackupConfigRefusal r = backup::CheckBeforeSave(v);
    EXPECT_EQ(r.message, c.refused ? backup::kOwnFolderRefused : QString());
    EXPECT_EQ(r.field, c.refused ? BackupConfigField::LocalFolder : BackupConfigField::None);
    // One already in config.ini does not let a backup write a file there either.
    if (c.refused) {
      // The same folders are tried again as the target of a single backup file. T_Zip has its own
      // message there, whereas the save uses one message for all of them.
      EXPECT_EQ(backup::RefusedBackupTarget(c.folder + QStringLiteral("x.xls"), c.folder),
                c.folder.contains(QStringLiteral("T_Zip")) ? backup::kStagingTargetRefused
                                                           : backup::kOwnFolderTargetRefused);
    }
  }
}

// A folder another account may change is refused at the save, as each
// backup into it would be.
TEST_F(BackupSettingsValuesTest, AFolderOthersCanWriteIsRefusedAsLocalFolder) {
  // The rights are set by chmod because those of a newly made folder depend on the umask of the
  // run. The outer folder is open to everyone; the inner one is open too, but has the sticky bit.
  QTemporaryDir scratch;
  const QString open = scratch.filePath(QStringLiteral("share"));
  ASSERT_TRUE(QDir().mkpath(open + QStringLiteral("/sticky")));
  ::chmod(QFile::encodeName(open).constData(), 0777);
  ::chmod(QFile::encodeName(open + QStringLiteral("/sticky")).constData(), 01777);
  BackupConfigValues v = Complete();
  v.localFolder = open + QLatin1Char('/');

  const backup::BackupConfigRefusal r = backup::CheckBeforeSave(v);

  EXPECT_EQ(r.field, BackupConfigField::LocalFolder);
  EXPECT_TRUE(r.message.startsWith(QStringLiteral("备份文件夹【"))) << r.message.toStdString();
  EXPECT_TRUE(r.message.contains(QStringLiteral("其他账户也可以写入"))) << r.message.toStdString();
  // The sticky folder would pass by itself. It is refused because of its parent: whoever can write
  // there could rename the folder and put another in its place.
  v.localFolder = open + QStringLiteral("/sticky/");
  EXPECT_TRUE(backup::CheckBeforeSave(v).message.contains(QStringLiteral("所在的文件夹")))
      << "its path is open";
  ::chmod(QFile::encodeName(open).constData(), 0755);
  // With the parent closed to others, the same folder is accepted although its own rights have not
  // changed.
  EXPECT_EQ(backup::CheckBeforeSave(v).message, QString()) << "a sticky folder keeps each entry to its owner";
}

TEST_F(BackupSettingsValuesTest, NumbersAreNormalisedInTheCheckOrder) {
  // CheckBeforeSave changes the values it is given, and how far it got can be read from them.
  // Interval, retention and mail port are corrected, then the empty mail server stops it, so the
  // FTP port is still 0.
  BackupConfigValues v = Complete();
  v.intervalDays = QStringLiteral("0");
  v.retentionDays = QStringLiteral("x");
  v.mailPort = QStringLiteral("1");
  v.ftpPort = QStringLiteral("0");
  v.mailOn = true;  // refused in the mail group: the FTP port is not reached
  EXPECT_EQ(backup::CheckBeforeSave(v).field, BackupConfigField::MailHost);
  EXPECT_EQ(v.intervalDays, QStringLiteral("1"));
  EXPECT_EQ(v.retentionDays, QStringLiteral("0"));
  EXPECT_EQ(v.mailPort, QStringLiteral("25"));
  EXPECT_EQ(v.ftpPort, QStringLiteral("0"));
  // The same values are checked again without mail. Nothing stops the check now, so the FTP port
  // is reached and becomes 21.
  v.mailOn = false;
  EXPECT_FALSE(backup::CheckBeforeSave(v).Refused());
  EXPECT_EQ(v.ftpPort, QStringLiteral("21"));

  // A test button normalises its own port before its first required field.
  BackupConfigValues t = Complete();
  t.mailPort = QStringLiteral("0587");
  EXPECT_EQ(backup::CheckBeforeTest(t, BackupTarget::Mail).message,
            QStringLiteral("邮件服务器不能为空，请重新输入！"));
  EXPECT_EQ(t.mailPort, QStringLiteral("587"));
  t.ftpPort = QStringLiteral("abc");
  // Only the corrected port matters here, so the refusal for the empty FTP server is not looked
  // at.
  backup::CheckBeforeTest(t, BackupTarget::Ftp);
  EXPECT_EQ(t.ftpPort, QStringLiteral("21"));
}

TEST_F(BackupSettingsValuesTest, SaveWritesEveryKeyTogetherWithSecretsProtected) {
  // B_lastdate0 and the access token are not among the values of the dialog. They are here to show
  // that a save keeps the keys it does not know.
  WriteConfig(
      "[Bak_Cfg]\nB_nextdate1=x\nB_lastdate0=2024-03-01 "
      "08:00:00\n[Baidu_NetDisk_Cfg]\nB_N_access_token=keep\n");
  BackupConfigValues v = Complete();
  v.storedNextDate = QStringLiteral("x");  // unreadable: counts as empty, never stops a save
  v.mailHost = QStringLiteral(" smtp.test ");
  v.mailPassword = QStringLiteral("mail-secret");
  v.ftpPassword = QStringLiteral("ftp-secret");
  v.netdiskCode = QStringLiteral("code-secret");
  v.netdiskOn = true;
  data::config::ConfigFile file;
  backup::SaveBackupConfigValues(file, v, m_now);

  const QByteArray raw = RawConfig();
  // The raw bytes must not contain the secrets, while Load below gives them back unchanged: they
  // are protected on the way into the file and made readable on the way out.
  for (const char* secret : {"mail-secret", "ftp-secret", "code-secret"}) {
    EXPECT_FALSE(raw.contains(secret)) << secret;
  }
  const BackupConfigValues back = Load();
  EXPECT_EQ(back.mailPassword, QStringLiteral("mail-secret"));
  EXPECT_EQ(back.ftpPassword, QStringLiteral("ftp-secret"));
  EXPECT_EQ(back.netdiskCode, QStringLiteral("code-secret"));
  // The blanks around the server name come back as well, so neither saving nor loading trims it.
  EXPECT_EQ(back.mailHost, QStringLiteral(" smtp.test "));
  EXPECT_TRUE(back.netdiskOn);
  EXPECT_EQ(back.storedNextDate, QStringLiteral("2024-03-05 10:00:00"));  // 09:00 now, 10:00 chosen
  const plat::os::IniFile ini(ConfigPath());
  // The chosen time is stored with the date it had in the dialog, 2024-03-01, while the next
  // planned backup takes just its time of day.
  EXPECT_EQ(ini.ReadString(QStringLiteral("Bak_Cfg"), QStringLiteral("B_cfgdate"), {}),
            QStringLiteral("2024-03-01 10:00:00"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Bak_Cfg"), QStringLiteral("B_lastdate0"), {}),
            QStringLiteral("2024-03-01 08:00:00"));
  EXPECT_EQ(data::config::ConfigFile().ReadText(QStringLiteral("Baidu_NetDisk_Cfg"),
                                                QStringLiteral("B_N_access_token")),
            QStringLiteral("keep"));
  EXPECT_EQ(ini.ReadSection(QStringLiteral("Bak_Cfg")).size(), 10);  // nine keys written, B_lastdate0 kept
}

TEST_F(BackupSettingsValuesTest, ARefusedWriteLeavesTheFileAsItWas) {
  WriteConfig("[Email_Cfg]\nE_host=old.test\n");
  BackupConfigValues v = Complete();
  v.mailHost = QStringLiteral("new.test");
  data::config::ConfigFile file;
  {
    // The object refuses file writes for as long as it lives. The inner block ends that before the
    // file is read again, and the bytes must then be the old ones, not a partly written mixture.
    testsupport::FileWritesRefused refused;
    EXPECT_ANY_THROW(backup::SaveBackupConfigValues(file, v, m_now));
  }
  EXPECT_EQ(RawConfig(), QByteArray("[Email_Cfg]\nE_host=old.test\n"));
}

TEST_F(BackupSettingsValuesTest, NextPlannedTimeFollowsTheStoredOne) {
  // Without a usable stored date the plan starts from today: 10:00 is still ahead and stays today,
  // while 08:00 has passed and with three days becomes 2024-03-08. A stored date still ahead keeps
  // its day and takes the new time, so 2024-03-06 23:00 becomes 06:30 that day. A stored date
  // already past gives today plus the interval, even when the chosen time is still to come today.
  struct Case {
    const char* stored;
    QTime chosen;
    const char* interval;
    const char* expected;
  };
  // Now is 2024-03-05 09:00:00.
  const Case cases[] = {
      {"", QTime(10, 0), "1", "2024-03-05 10:00:00"},
      {"", QTime(9, 0), "2", "2024-03-07 09:00:00"},  // equal to now counts as passed
      {"2024-03-06 23:00:00", QTime(6, 30), "1", "2024-03-06 06:30:00"},
      {"2024-03-04 10:00:00", QTime(10, 0), "1", "2024-03-06 10:00:00"},  // counts from today
      {"garbage", QTime(8, 0), "3", "2024-03-08 08:00:00"},
  };
  for (const Case& c : cases) {
    BackupConfigValues v = Complete();
    v.storedNextDate = QString::fromUtf8(c.stored);
    // The date is far from every expected result on purpose, so a plan that used more than the
    // time of day would be noticed.
    v.timeOfDay = QDateTime(QDate(2024, 1, 1), c.chosen);
    v.intervalDays = QString::fromUtf8(c.interval);
    data::config::ConfigFile file;
    backup::SaveBackupConfigValues(file, v, m_now);
    EXPECT_EQ(Load().storedNextDate, QString::fromUtf8(c.expected)) << c.stored;
  }
}

TEST_F(BackupSettingsValuesTest, ATestChangesOnlyItsOwnTargetInACopy) {
  data::BackupSettings base = AllTargetsSettings();
  // The stored token lets the two calls below be told apart: a mail test has to leave it alone, a
  // netdisk test has to drop it.
  base.NetdiskAccessToken = QStringLiteral("stored-token");
  BackupConfigValues v = Complete();
  v.mailHost = QStringLiteral(" typed.test");
  v.mailPort = QStringLiteral("587");
  v.netdiskCode = QStringLiteral("typed-code");
  v.netdiskFolder = QStringLiteral("f");

  // Only the mail fields come from the typed values, the blank in front of the server included,
  // and the port turns from text into a number. FTP and netdisk keep what the base has, although
  // other values were typed for the netdisk.
  const data::BackupSettings mail = backup::SettingsForTest(base, v, BackupTarget::Mail);
  EXPECT_EQ(mail.MailHost, QStringLiteral(" typed.test"));
  EXPECT_EQ(mail.MailPort, 587);
  EXPECT_EQ(mail.MailEnabled, 0);  // the box was not ticked
  EXPECT_EQ(mail.FtpHost, base.FtpHost);
  EXPECT_EQ(mail.NetdiskAccessToken, QStringLiteral("stored-token"));

  // This call starts from the same base again, so nothing of the mail test is left in it and the
  // mail server is the stored one.
  const data::BackupSettings netdisk = backup::SettingsForTest(base, v, BackupTarget::Netdisk);
  EXPECT_EQ(netdisk.NetdiskAuthCode, QStringLiteral("typed-code"));
  EXPECT_TRUE(netdisk.NetdiskAccessToken.isEmpty());  // the typed code is exchanged afresh
  EXPECT_EQ(netdisk.MailHost, base.MailHost);
}

}  // namespace
}  // namespace backuptest
