#pragma once
// The run-time copy of the backup settings of config.ini, and the rules that
// keep the next planned backup time moving.
#include <QDateTime>
#include <QString>
#include <QTime>

namespace data {

namespace config {
class ConfigFile;
}

// Switches count as on only when they equal 1. Secrets are held in clear.
struct BackupSettings {
  int BakOnExit = 0;            // B_flag0
  int BakWithPrintStyles = 0;   // B_print0
  int BakIntervalDays = 0;      // B_intervaldays
  QString BakTimeOfDay;         // B_cfgdate; only its time of day counts
  QString BakFolder;            // B_path
  int BakRetentionDays = 0;     // B_retentiondays; 0 keeps every backup
  QString BakNextTime;          // B_nextdate1
  QString BakTimeText;          // time of day of BakTimeOfDay, "hh:mm:ss"
  int MailEnabled = 0;          // E_flag
  QString MailHost;             // E_host
  int MailPort = 0;             // E_port
  QString MailUser;             // E_username
  QString MailPassword;         // E_password
  QString MailRecipients;       // E_rcvname
  int NetdiskEnabled = 0;       // B_N_flag
  QString NetdiskAuthCode;      // B_N_code
  QString NetdiskFolder;        // B_N_folder
  QString NetdiskAccessToken;   // B_N_access_token
  QString NetdiskRefreshToken;  // B_N_refresh_token
  int NetdiskExpiresIn = 0;     // B_N_expires_in
  QString NetdiskTokenTime;     // B_N_date_token
  int FtpEnabled = 0;           // F_flag
  QString FtpHost;              // F_host
  int FtpPort = 0;              // F_port
  QString FtpUser;              // F_username
  QString FtpPassword;          // F_password
  QString FtpFolder;            // F_folder
  // A saved secret another account protected: this account cannot read it.
  bool MailPasswordLocked = false;  // E_password
  bool NetdiskCodeLocked = false;   // B_N_code
  bool FtpPasswordLocked = false;   // F_password

  bool operator==(const BackupSettings&) const = default;
};

// Replaces every field that has a key with the file's value or its default
// (a retention below 0 counts as 0), then moves the next planned time on:
// when B_cfgdate is set, BakTimeText becomes its time of day; an empty next
// time becomes today at that time (in memory only); a next time that lies
// strictly before `now` becomes today plus the interval at that time and is
// written to B_nextdate1. A date that does not parse, or a refused write, ends
// that step silently; the rest is still read. Raises nothing because of the
// file's contents.
void LoadBackupSettings(BackupSettings& settings, config::ConfigFile& file, const QDateTime& now);

// The B_nextdate1 that the backup settings dialog stores: `stored` is the value
// it read when it opened, `timeOfDay` and `intervalDays` the values it saves.
// A planned time at or before `now` moves to today plus the interval; one still
// ahead keeps its date and takes the new time of day. A stored value that does
// not parse counts as empty, so it can never stop a save.
QString PlannedBackupTimeForSave(const QString& stored, const QTime& timeOfDay, int intervalDays,
                                 const QDateTime& now);

}  // namespace data
