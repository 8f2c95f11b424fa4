/*
 * Checks how backup settings are read from an ini file and how the next planned backup time is
 * worked out, both on load and on save. The load tests put a config file into a temporary
 * directory, load it with a fixed "now" and compare the fields, and in some cases the file's
 * bytes, since loading may itself write a new planned time. The last test calls the planning
 * function for a save directly, with no file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/BackupSettings.h"
#include "data/ConfigFile.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProtectedText.h"

namespace {

using data::BackupSettings;
using data::LoadBackupSettings;
using data::PlannedBackupTimeForSave;
using data::config::ConfigFile;

// Every date falls in March 2024, so At(5, 9) is 2024-03-05 09:00:00 and results do not depend on
// the real clock.
QDateTime At(int day, int hour, int minute = 0, int second = 0) {
  return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

class BackupSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default key path is set before a test reads or writes secrets, so they are protected
    // with a key file in this test's own directory.
    plat::os::ProtectedText::SetDefaultKeyPath(m_dir.filePath(QStringLiteral("secret.key")));
  }
  QString Path() const { return m_dir.filePath(QStringLiteral("config.ini")); }
  void Put(const QByteArray& text) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // A file that cannot be opened gives an empty array, the same as an empty file.
  QByteArray Bytes() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The settings passed in are the starting values, so a field the load leaves alone comes back as
  // the caller set it.
  BackupSettings Load(const QDateTime& now, BackupSettings settings = {}) {
    ConfigFile file(Path());
    LoadBackupSettings(settings, file, now);
    return settings;
  }
  QTemporaryDir m_dir;
};

TEST_F(BackupSettingsTest, WithoutAFileEveryFieldTakesItsDefault) {
  BackupSettings expected;
  expected.BakOnExit = 1;
  expected.BakWithPrintStyles = 1;
  expected.BakIntervalDays = 1;
  expected.BakRetentionDays = 30;
  expected.MailPort = 25;
  expected.FtpPort = 21;
  EXPECT_EQ(Load(At(5, 9)), expected);
  // Loading defaults must not create the file.
  EXPECT_FALSE(QFile::exists(Path()));
}

// Secrets another account protected read as empty and are marked so, each
// for its own copy; this account's own secret is no such secret.
TEST_F(BackupSettingsTest, SecretsOfAnotherAccountAreMarked) {
  // A second key file plays the other account: text protected with it cannot be read with the
  // default key.
  plat::os::ProtectedText otherAccount(m_dir.filePath(QStringLiteral("other.key")));
  {
    ConfigFile file(Path());
    file.WriteText(data::config::kFtp, data::config::kFtpPassword, QStringLiteral("mine"));
  }
  // These values are already protected with the other key, so they go in through IniFile as they
  // are, not through ConfigFile as the account's own password does above.
  plat::os::IniFile ini(Path());
  ini.WriteString(data::config::kEmail, data::config::kMailPassword,
                  otherAccount.Protect(QStringLiteral("theirs")));
  ini.WriteString(data::config::kNetdisk, data::config::kNetdiskAuthCode,
                  otherAccount.Protect(QStringLiteral("code")));
  const BackupSettings s = Load(At(5, 9));
  EXPECT_TRUE(s.MailPasswordLocked);
  EXPECT_EQ(s.MailPassword, QString());
  EXPECT_TRUE(s.NetdiskCodeLocked);
  EXPECT_FALSE(s.FtpPasswordLocked);
  EXPECT_EQ(s.FtpPassword, QStringLiteral("mine"));
}

// An empty value, "yes" and "word" fall back to defaults that are not 0, so a failed conversion
// read as 0 would show. A stored 0 is a valid number and stays 0, and hexadecimal is accepted:
// 0x1D is 16 + 13 = 29.
TEST_F(BackupSettingsTest, NumbersThatAreNotWholeNumbersTakeTheirDefaults) {
  Put("[Bak_Cfg]\r\nB_flag0=\r\nB_print0=yes\r\nB_retentiondays=0\r\n[Email_Cfg]\r\nE_port=word\r\nE_flag="
      "2\r\n"
      "[Ftp_Cfg]\r\nF_port=0x1D\r\n");
  const BackupSettings s = Load(At(5, 9));
  EXPECT_EQ(s.BakOnExit, 1);
  EXPECT_EQ(s.BakWithPrintStyles, 1);
  EXPECT_EQ(s.BakRetentionDays, 0);
  EXPECT_EQ(s.MailPort, 25);
  EXPECT_EQ(s.MailEnabled, 2) << "loaded as stored; only 1 switches the transfer on";
  EXPECT_EQ(s.FtpPort, 29);
}

// A negative number is a whole number, so it does not fall back to the default of 30; it is raised
// to 0.
TEST_F(BackupSettingsTest, ANegativeRetentionKeepsEveryBackup) {
  Put("[Bak_Cfg]\r\nB_retentiondays=-1\r\n");
  EXPECT_EQ(Load(At(5, 9)).BakRetentionDays, 0);
}

TEST_F(BackupSettingsTest, TheNextPlannedTimeMovesOnOnlyWhenItHasPassed) {
  struct Case {
    const char* name;
    const char* bak;  // the Bak_Cfg lines
    QDateTime now;
    const char* next;     // BakNextTime afterwards
    const char* time;     // BakTimeText afterwards ("before" = as it was)
    const char* written;  // B_nextdate1 in the file afterwards, nullptr = file unchanged
  };
  // A passed time becomes today plus the interval, at the configured time of day. With 2024-01-10
  // stored, an interval of 7 and now 03-05 09:00, the result is 03-12; stepping on from the stored
  // date would give 03-06. The file is written only when the time moves on: an empty one that
  // falls later today is filled in memory alone.
  const Case cases[] = {
      {"no time of day", "B_nextdate1=2024-01-10 08:30:00", At(5, 9), "2024-01-10 08:30:00", "before",
       nullptr},
      {"empty next time ahead today", "B_cfgdate=2024-03-01 08:30:00", At(5, 7), "2024-03-05 08:30:00",
       "08:30:00", nullptr},
      {"empty next time passed today", "B_cfgdate=2024-03-01 08:30:00\r\nB_intervaldays=1", At(5, 9),
       "2024-03-06 08:30:00", "08:30:00", "2024-03-06 08:30:00"},
      {"missed times count from today",
       "B_cfgdate=2024-03-01 08:30:00\r\nB_nextdate1=2024-01-10 08:30:00\r\nB_intervaldays=7", At(5, 9),
       "2024-03-12 08:30:00", "08:30:00", "2024-03-12 08:30:00"},
      {"still ahead", "B_cfgdate=2024-03-01 08:30:00\r\nB_nextdate1=2024-03-07 08:30:00", At(5, 9),
       "2024-03-07 08:30:00", "08:30:00", nullptr},
      {"equal to now has not passed", "B_cfgdate=2024-03-01 09:00:00\r\nB_nextdate1=2024-03-05 09:00:00",
       At(5, 9), "2024-03-05 09:00:00", "09:00:00", nullptr},
      {"interval 0 stays on today", "B_cfgdate=2024-03-01 08:30:00\r\nB_intervaldays=0", At(5, 9),
       "2024-03-05 08:30:00", "08:30:00", "2024-03-05 08:30:00"},
      {"time of day not a date", "B_cfgdate=half past eight\r\nB_nextdate1=2024-01-10 08:30:00", At(5, 9),
       "2024-01-10 08:30:00", "before", nullptr},
      {"next time not a date", "B_cfgdate=2024-03-01 08:30:00\r\nB_nextdate1=soon", At(5, 9), "soon",
       "08:30:00", nullptr},
  };
  for (const Case& c : cases) {
    // The mail section follows the backup section, so a load that stopped at a bad date would
    // leave MailHost empty.
    Put(QByteArray("[Bak_Cfg]\r\n") + c.bak + "\r\n[Email_Cfg]\r\nE_host=smtp.example.com\r\n");
    const QByteArray before = Bytes();
    BackupSettings previous;
    // The marker shows whether BakTimeText was set at all: it survives when B_cfgdate is missing
    // or is not a date.
    previous.BakTimeText = QStringLiteral("before");
    const BackupSettings s = Load(c.now, previous);
    EXPECT_EQ(s.BakNextTime, QString::fromUtf8(c.next)) << c.name;
    EXPECT_EQ(s.BakTimeText, QString::fromUtf8(c.time)) << c.name;
    EXPECT_EQ(s.MailHost, QStringLiteral("smtp.example.com")) << c.name << ": the reading went on";
    if (c.written) {
      EXPECT_EQ(ConfigFile(Path()).ReadText(QStringLiteral("Bak_Cfg"), QStringLiteral("B_nextdate1")),
                QString::fromUtf8(c.written))
          << c.name;
    } else {
      EXPECT_EQ(Bytes(), before) << c.name;
    }
  }
}

TEST_F(BackupSettingsTest, SecretsAreHeldInClear) {
  ConfigFile file(Path());
  file.WriteText(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password"), QStringLiteral("ftp-secret"));
  file.WriteText(QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_access_token"),
                 QStringLiteral("tok"));
  // Appending by hand bypasses ConfigFile, as when someone types a password into the file; such
  // unprotected text must load unchanged.
  QFile f(Path());
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("[Email_Cfg]\r\nE_password=typed-in\r\n");
  // QFile buffers its writes, so the file is closed before Load reads it.
  f.close();
  const BackupSettings s = Load(At(5, 9));
  EXPECT_EQ(s.FtpPassword, QStringLiteral("ftp-secret"));
  EXPECT_EQ(s.NetdiskAccessToken, QStringLiteral("tok"));
  EXPECT_EQ(s.MailPassword, QStringLiteral("typed-in"));
}

TEST(PlannedBackupTimeForSave, FollowsTheSavedTimeOfDay) {
  struct Case {
    const char* stored;
    QTime time;
    int interval;
    QDateTime now;
    const char* expected;
  };
  // A stored time still ahead keeps its date and takes the new time of day: 03-10 08:00 with 09:15
  // gives 03-10 09:15. A time equal to now counts as passed here, unlike on load: 03-05 09:00 with
  // an interval of 3 gives 03-08.
  const Case cases[] = {
      {"", QTime(8, 30), 1, At(5, 7), "2024-03-05 08:30:00"},
      {"", QTime(8, 30), 2, At(5, 9), "2024-03-07 08:30:00"},
      {"2024-03-10 08:00:00", QTime(9, 15), 1, At(5, 9), "2024-03-10 09:15:00"},
      {"2024-03-05 09:00:00", QTime(9, 0), 3, At(5, 9), "2024-03-08 09:00:00"},
      // A stored value that does not parse no longer stops the save: it counts as empty.
      {"soon", QTime(8, 30), 1, At(5, 7), "2024-03-05 08:30:00"},
      {"soon", QTime(8, 30), 1, At(5, 9), "2024-03-06 08:30:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlannedBackupTimeForSave(QString::fromUtf8(c.stored), c.time, c.interval, c.now),
              QString::fromUtf8(c.expected))
        << c.stored << " " << c.now.toString().toStdString();
  }
}

}  // namespace
