/*
 * Turns what an operator typed into a number the backup settings can hold, and composes the
 * default remote folder.
 */
#include "backup/BackupSettingsRules.h"

#include "core/Globals.h"
#include "settings/SettingsValues.h"

namespace backup {

int BackupNumberDefault(BackupNumberField field) {
  switch (field) {
    case BackupNumberField::IntervalDays:
      return 1;
    case BackupNumberField::RetentionDays:
      return 0;
    case BackupNumberField::MailPort:
      return 25;
    case BackupNumberField::FtpPort:
      return 21;
  }
  return 0;
}

QString NormalizeBackupNumber(BackupNumberField field, const QString& text) {
  const int fallback = BackupNumberDefault(field);
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  // Empty text, letters and numbers too large for an int all end here.
  if (!ok) return QString::number(fallback);
  // Retention accepts 0, which turns pruning off; for the others 1 already falls back, so a port
  // of 1 becomes 25 while 2 stays.
  const bool belowBound = field == BackupNumberField::RetentionDays ? value < 0 : value <= 1;
  return QString::number(belowBound ? fallback : value);
}

QString DefaultRemoteBackupFolder() {
  return QStringLiteral("u_DataBackup/") + core::VersionText() + QLatin1Char('/') +
         settings::CompanyName.Get();
}

}  // namespace backup
