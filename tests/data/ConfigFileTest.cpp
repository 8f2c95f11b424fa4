/*
 * Checks how ConfigFile turns config.ini into values and back: defaults, lenient parsing, edits
 * that keep the rest of the file, protected secrets and the length limit. Each test has a
 * temporary folder of its own for the ini file and the key. Values go in and out through
 * ConfigFile, while Bytes and a plain IniFile look at the same file underneath to show what is
 * really stored.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/ConfigFile.h"
#include "platform/base/AppException.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProtectedText.h"

namespace {

using namespace data::config;

class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is set through a static call and not per object, so it must be in place before a
    // test protects or reads a secret.
    plat::os::ProtectedText::SetDefaultKeyPath(m_dir.filePath(QStringLiteral("secret.key")));
  }
  QString Path() const { return m_dir.filePath(QStringLiteral("config.ini")); }
  // The bytes are written untranslated, so line ends are exactly what the test gives. The file is
  // closed when Put returns, and a ConfigFile made afterwards sees the full text.
  void Put(const QByteArray& text) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QByteArray Bytes() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir m_dir;
};

TEST_F(Config, AMissingFileGivesTheDefaultsAndIsNotCreated) {
  const ConfigFile file(Path());
  EXPECT_EQ(file.VodaRedo(), 0);
  EXPECT_EQ(file.CreateRightMenu(), 1);
  EXPECT_EQ(file.DeviceIndex(), 0);
  EXPECT_EQ(file.ResolutionIndex(), 0);
  EXPECT_EQ(file.ReadNumber(kEmail, kMailPort, kDefaultMailPort), 25);
  EXPECT_EQ(file.ReadText(kEmail, kMailPassword), QString());
  EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(Config, ValueForms) {
  // Section and key names come in mixed case here and are still found.
  Put("[Other]\r\nVodaRedo=5\r\ncreaterightmenu=2\r\n[email_cfg]\r\ne_port=0x1D\r\nE_host=  "
      "\"smtp.example.com\"  \r\n"
      "E_rcvname=a@x.com,b@y.com\r\nE_username=\r\n[Camera_Cfg]\r\nDeviceIndex=word\r\nResolutionIndex=\r\n");
  const ConfigFile file(Path());
  EXPECT_EQ(file.VodaRedo(), 5);
  EXPECT_EQ(file.CreateRightMenu(), 2);
  // 0x1D is 1*16 + 13 = 29, so hexadecimal numbers are accepted beside decimal ones.
  EXPECT_EQ(file.ReadNumber(kEmail, kMailPort, kDefaultMailPort), 29);
  // The blanks around the value go first, then the pair of quotes.
  EXPECT_EQ(file.ReadText(kEmail, kMailHost), QStringLiteral("smtp.example.com"));
  EXPECT_EQ(file.ReadText(kEmail, kMailRecipients), QStringLiteral("a@x.com,b@y.com"));
  // The caller's default stands in for a missing key only, not for one with nothing after the
  // equals sign.
  EXPECT_EQ(file.ReadText(kEmail, kMailUser, QStringLiteral("default")), QString()) << "present but empty";
  // Text that is no number gives 0, and so does the empty value below, the same as a missing key.
  EXPECT_EQ(file.DeviceIndex(), 0);
  EXPECT_EQ(file.ResolutionIndex(), 0);
}

TEST_F(Config, WritesChangeOnlyTheirKey) {
  Put("; kept\r\n[Other]\r\nVodaRedo=1\r\nunknown=x\r\n");
  ConfigFile file(Path());
  file.SetVodaRedo(0);
  file.SetCreateRightMenu(1);
  file.WriteDateTime(kBak, kBakLastExit, QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
  const QByteArray bytes = Bytes();
  // The expected start runs to unknown=x, so the comment, the order and the line ends must
  // survive, and the menu key, new to this section, cannot be put between the old lines.
  EXPECT_TRUE(bytes.startsWith("; kept\r\n[Other]\r\nVodaRedo=0\r\nunknown=x\r\n")) << bytes.constData();
  EXPECT_TRUE(bytes.contains("B_lastdate0=2024-03-05 09:05:07\r\n")) << bytes.constData();
  // A fresh object has to take the value from disk, not from anything the writer holds.
  EXPECT_EQ(ConfigFile(Path()).CreateRightMenu(), 1);
}

TEST_F(Config, TheFiveSecretsAreNeverStoredInClear) {
  const std::pair<QString, QString> secrets[] = {
      {kEmail, kMailPassword},          {kFtp, kFtpPassword},
      {kNetdisk, kNetdiskAuthCode},     {kNetdisk, kNetdiskAccessToken},
      {kNetdisk, kNetdiskRefreshToken},
  };
  ConfigFile file(Path());
  for (const auto& [section, key] : secrets) {
    EXPECT_TRUE(IsProtectedKey(section, key));
    // Each value contains its own key, so a mix-up between two secrets would show on reading, and
    // one search for "s3cret" covers all five.
    file.WriteText(section, key, QStringLiteral("s3cret-") + key);
  }
  file.WriteText(kEmail, kMailUser, QStringLiteral("user@example.com"));
  const QByteArray stored = Bytes();
  EXPECT_FALSE(stored.contains("s3cret")) << stored.constData();
  EXPECT_TRUE(stored.contains("E_username=user@example.com")) << "only secrets are protected";
  for (const auto& [section, key] : secrets) {
    EXPECT_EQ(file.ReadText(section, key), QStringLiteral("s3cret-") + key);
  }

  // An empty secret stays empty; a plain value typed into the file is the secret itself.
  file.WriteText(kFtp, kFtpPassword, QString());
  // The plain reader sees the stored form. Its default "?" would come back if the key were
  // missing, so an empty result means the key is there with nothing protected in it.
  EXPECT_EQ(plat::os::IniFile(Path()).ReadString(kFtp, kFtpPassword, QStringLiteral("?")), QString());
  plat::os::IniFile(Path()).WriteString(kEmail, kMailPassword, QStringLiteral("typed-in"));
  EXPECT_EQ(file.ReadText(kEmail, kMailPassword), QStringLiteral("typed-in"));
}

TEST_F(Config, ASecretOfAnotherUserReadsEmpty) {
  // A second key file plays the other account: what it protects cannot be opened with the key from
  // SetUp.
  plat::os::ProtectedText otherUser(m_dir.filePath(QStringLiteral("other.key")));
  plat::os::IniFile(Path()).WriteString(kFtp, kFtpPassword, otherUser.Protect(QStringLiteral("theirs")));
  // The result is empty, not an exception or the protected text, so ReadText alone cannot tell
  // this case from a secret never entered.
  EXPECT_EQ(ConfigFile(Path()).ReadText(kFtp, kFtpPassword), QString());
  // It is told apart from a secret never entered, one of this account and a plain one.
  ConfigFile file(Path());
  file.WriteText(kEmail, kMailPassword, QStringLiteral("mine"));
  plat::os::IniFile(Path()).WriteString(kNetdisk, kNetdiskAuthCode, QStringLiteral("typed-in"));
  EXPECT_TRUE(file.SecretOfAnotherAccount(kFtp, kFtpPassword));
  EXPECT_FALSE(file.SecretOfAnotherAccount(kEmail, kMailPassword));
  EXPECT_FALSE(file.SecretOfAnotherAccount(kNetdisk, kNetdiskAuthCode));
  EXPECT_FALSE(file.SecretOfAnotherAccount(kNetdisk, kNetdiskAccessToken));
}

// A value the program writes reads back as it was written, or the write is
// refused with a message and the file is left as it was.
TEST_F(Config, LongValuesReadBackIdenticalOrAreRefused) {
  ConfigFile file(Path());
  const QString secret(1500, QLatin1Char('s'));  // an access token of a generous length
  file.WriteText(kNetdisk, kNetdiskAccessToken, secret);
  EXPECT_EQ(ConfigFile(Path()).ReadText(kNetdisk, kNetdiskAccessToken), secret);
  // The prefix has 4 characters, so the folder has 2044 and is accepted, while 2048 are refused
  // below. For secrets the stored form counts: 1500 characters fit and 1600 do not.
  const QString folder = QStringLiteral("/备份/") + QString(2040, QLatin1Char('f'));
  file.WriteText(kBak, kBakFolder, folder);
  EXPECT_EQ(ConfigFile(Path()).ReadText(kBak, kBakFolder), folder);

  // Taken after the two accepted writes, so a refused write that cut or dropped either value would
  // be noticed.
  const QByteArray before = Bytes();
  struct Refused {
    QString section, key, value;
  };
  const Refused refused[] = {
      {kNetdisk, kNetdiskRefreshToken, QString(1600, QLatin1Char('r'))},  // too long once protected
      {kBak, kBakFolder, QString(2048, QLatin1Char('f'))},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.key.toStdString());
    try {
      file.WriteText(r.section, r.key, r.value);
      ADD_FAILURE() << "the write should have been refused";
    } catch (const plat::FileError& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to write to ") + Path()));
      EXPECT_TRUE(e.Message().contains(r.key)) << e.Message().toStdString();
    }
    EXPECT_EQ(Bytes(), before);
  }
}

}  // namespace
