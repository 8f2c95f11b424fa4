#pragma once
// The values of the backup settings dialog, as its controls hold them: loaded
// from config.ini with the dialog's defaults, checked and normalised before a
// save, and written back in one replacement of the file. Pure values, no
// widgets, so the window and the tests share one set of rules.
#include <QDateTime>
#include <QString>

#include "data/BackupSettings.h"

namespace data::config {
class ConfigFile;
}

namespace backup {

struct BackupConfigValues {
  bool onExit = true;          // B_flag0 "退出备份"
  bool timedSoftware = false;  // B_flag1, hidden
  bool timedDatabase = false;  // B_flag2, hidden
  bool withPrint = true;       // B_print0 "含打印样式"
  QString intervalDays;        // B_intervaldays, as typed
  QDateTime timeOfDay;         // B_cfgdate; only its time of day counts
  QString localFolder;         // B_path
  QString retentionDays;       // B_retentiondays, as typed
  QString storedNextDate;      // B_nextdate1 as the dialog found it
  bool mailOn = false;         // E_flag
  QString mailHost, mailPort, mailUser, mailPassword, mailRecipients;
  bool ftpOn = false;  // F_flag
  QString ftpHost, ftpPort, ftpUser, ftpPassword, ftpFolder;
  bool netdiskOn = false;  // B_N_flag
  QString netdiskCode, netdiskFolder;
};

// The mail server a fresh installation offers.
inline const QString kDefaultMailHost = QStringLiteral("smtp.qq.com");
// Paths longer than this are refused for the local backup folder.
inline constexpr int kMaxLocalFolderLength = 500;

// Reads the dialog's keys: an integer that is missing or no integer takes its
// default, a text only when its key is missing, B_cfgdate `now` when it is
// missing or no date-time. Empty folders then take their defaults (the
// program folder's "自动备份数据/", the remote default folder).
BackupConfigValues LoadBackupConfigValues(const data::config::ConfigFile& file, const QDateTime& now);

// The fields the save and the tests can send the focus back to.
enum class BackupConfigField {
  None,
  IntervalDays,
  LocalFolder,
  RetentionDays,
  MailHost,
  MailPort,
  MailUser,
  MailPassword,
  MailRecipients,
  FtpHost,
  FtpPort,
  FtpUser,
  FtpPassword,
  FtpFolder,
  NetdiskCode,
  NetdiskFolder,
};

struct BackupConfigRefusal {
  QString message;  // empty: nothing refused
  BackupConfigField field = BackupConfigField::None;
  bool Refused() const { return !message.isEmpty(); }
};

// The save's checks in their order, normalising the numeric texts on the way
// (a normalised text stays even when a later check refuses).
BackupConfigRefusal CheckBeforeSave(BackupConfigValues& v);

enum class BackupTarget { Mail = 0, Ftp = 1, Netdisk = 2 };

// A test button's checks: its port normalised, then its required fields.
BackupConfigRefusal CheckBeforeTest(BackupConfigValues& v, BackupTarget target);

// Writes the 24 keys of the dialog together, with the next planned backup
// time computed from the stored one (an unreadable one counts as empty).
// Raises plat::FileError when config.ini cannot be written; it is then unchanged.
void SaveBackupConfigValues(data::config::ConfigFile& file, const BackupConfigValues& v,
                            const QDateTime& now);

// `base` with the tested target's values replaced as typed: the settings a
// test runs on. The netdisk test drops the stored tokens, so the typed code is
// exchanged afresh.
data::BackupSettings SettingsForTest(const data::BackupSettings& base, const BackupConfigValues& v,
                                     BackupTarget target);

}  // namespace backup
