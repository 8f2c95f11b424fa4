#pragma once
// The field rules of the backup settings dialog: numeric edits are made
// whole and put back to their default, never refused, and the remote folders
// have a default built from the version and the company name.
#include <QString>

namespace backup {

enum class BackupNumberField {
  IntervalDays,   // 1 or less -> 1
  RetentionDays,  // below 0 -> 0
  MailPort,       // 1 or less -> 25
  FtpPort,        // 1 or less -> 21
};

int BackupNumberDefault(BackupNumberField field);

// The text an edit keeps when the operator leaves it: a whole 32-bit number
// in plain decimal ("007" -> "7"), or the field's default when the text is
// no whole number or lies at or below the field's bound.
QString NormalizeBackupNumber(BackupNumberField field, const QString& text);

// "u_DataBackup/<version>/<company>", the default FTP and netdisk folder.
QString DefaultRemoteBackupFolder();

}  // namespace backup
