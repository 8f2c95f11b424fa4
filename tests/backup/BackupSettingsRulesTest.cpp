/*
 * Checks two rules behind the backup settings that need neither a window nor a file. Typed numbers
 * are turned into usable ones by NormalizeBackupNumber, each field with its own fallback, and the
 * default remote folder is built from the company name in the global settings.
 */
#include <gtest/gtest.h>

#include "backup/BackupSettingsRules.h"
#include "settings/SettingsValues.h"

using backup::BackupNumberField;
using backup::NormalizeBackupNumber;

TEST(BackupSettingsRulesTest, NumericEditsAreNormalisedNeverRefused) {
  struct Case {
    BackupNumberField field;
    const char* typed;
    const char* kept;
  };
  // Ports of 1 or less and unreadable text fall back to 25 or 21. 99999999999 does not fit an int
  // and falls back too, while 70000 is kept, as there is no upper limit.
  const Case cases[] = {
      {BackupNumberField::MailPort, "1", "25"},        {BackupNumberField::MailPort, "0", "25"},
      {BackupNumberField::MailPort, "-3", "25"},       {BackupNumberField::MailPort, "", "25"},
      {BackupNumberField::MailPort, "x", "25"},        {BackupNumberField::MailPort, "0465", "465"},
      {BackupNumberField::MailPort, "70000", "70000"}, {BackupNumberField::MailPort, "99999999999", "25"},
      {BackupNumberField::FtpPort, "1", "21"},         {BackupNumberField::FtpPort, "2121", "2121"},
      {BackupNumberField::RetentionDays, "0", "0"},    {BackupNumberField::RetentionDays, "-5", "0"},
      {BackupNumberField::RetentionDays, "007", "7"},  {BackupNumberField::IntervalDays, "0", "1"},
      {BackupNumberField::IntervalDays, "2", "2"},     {BackupNumberField::IntervalDays, "1.5", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeBackupNumber(c.field, QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept))
        << int(c.field) << " " << c.typed;
  }
}

TEST(BackupSettingsRulesTest, DefaultRemoteFolderCarriesVersionAndCompany) {
  const QString old = settings::CompanyName;
  settings::CompanyName = QStringLiteral("测试公司");
  EXPECT_EQ(backup::DefaultRemoteBackupFolder(), QStringLiteral("u_DataBackup/26.1/测试公司"));
  // The company name is shared by the whole program, so the earlier value is put back.
  settings::CompanyName = old;
}
