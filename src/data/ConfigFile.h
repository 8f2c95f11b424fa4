#pragma once
// config.ini in the program folder: the settings the program entry needs before
// any database is opened (section Other), the last choices of the camera dialog
// (Camera_Cfg) and the backup settings with the accounts of the mail, FTP and
// netdisk transfers (Bak_Cfg, Email_Cfg, Ftp_Cfg, Baidu_NetDisk_Cfg). Every
// component reads and writes the file through this class, one key at a time;
// a write reaches the file at once. The file need not exist: reads then give
// the defaults below, and the first write creates it.
//
// Value forms: a number is the decimal text of a 32-bit integer ("0x" hex is
// read too; a missing, empty or other value gives the default); a switch is a
// number that counts as on only when it equals 1; a date-time is
// "yyyy-mm-dd hh:mm:ss" in local time; a text is kept as written. The secrets
// (E_password, F_password, B_N_code, B_N_access_token, B_N_refresh_token) are
// never stored in clear: ReadText/WriteText protect and unprotect them for the
// current user. A plain value typed into the file is read as the secret itself
// and stored protected at its next write; a protected value this user cannot
// decrypt reads as empty.
#include <QDateTime>
#include <QString>

#include "platform/os/IniFile.h"

namespace data::config {

// Sections.
inline const QString kOther = QStringLiteral("Other");
inline const QString kCamera = QStringLiteral("Camera_Cfg");
inline const QString kBak = QStringLiteral("Bak_Cfg");
inline const QString kEmail = QStringLiteral("Email_Cfg");
inline const QString kFtp = QStringLiteral("Ftp_Cfg");
inline const QString kNetdisk = QStringLiteral("Baidu_NetDisk_Cfg");

// Other: one-time pass for the single-instance test (number, default 0) and the
// desktop menu entry (switch, default 1).
inline const QString kVodaRedo = QStringLiteral("VodaRedo");
inline const QString kCreateRightMenu = QStringLiteral("createrightmenu");
// Camera_Cfg: numbers, default 0.
inline const QString kDeviceIndex = QStringLiteral("DeviceIndex");
inline const QString kResolutionIndex = QStringLiteral("ResolutionIndex");
// Bak_Cfg.
inline const QString kBakOnExit = QStringLiteral("B_flag0");             // switch, 1
inline const QString kBakTimedSoftware = QStringLiteral("B_flag1");      // switch, dialog only, 0
inline const QString kBakTimedDatabase = QStringLiteral("B_flag2");      // switch, dialog only, 0
inline const QString kBakWithPrint = QStringLiteral("B_print0");         // switch, 1
inline const QString kBakInterval = QStringLiteral("B_intervaldays");    // number, 1
inline const QString kBakTimeOfDay = QStringLiteral("B_cfgdate");        // date-time, empty
inline const QString kBakFolder = QStringLiteral("B_path");              // text, empty
inline const QString kBakRetention = QStringLiteral("B_retentiondays");  // number, 30
inline const QString kBakNextTime = QStringLiteral("B_nextdate1");       // date-time, empty
inline const QString kBakLastExit = QStringLiteral("B_lastdate0");       // date-time, written only
// Email_Cfg.
inline const QString kMailEnabled = QStringLiteral("E_flag");        // switch, 0
inline const QString kMailHost = QStringLiteral("E_host");           // text, empty
inline const QString kMailPort = QStringLiteral("E_port");           // number, 25
inline const QString kMailUser = QStringLiteral("E_username");       // text, empty
inline const QString kMailPassword = QStringLiteral("E_password");   // protected
inline const QString kMailRecipients = QStringLiteral("E_rcvname");  // text, empty
// Ftp_Cfg.
inline const QString kFtpEnabled = QStringLiteral("F_flag");       // switch, 0
inline const QString kFtpHost = QStringLiteral("F_host");          // text, empty
inline const QString kFtpPort = QStringLiteral("F_port");          // number, 21
inline const QString kFtpUser = QStringLiteral("F_username");      // text, empty
inline const QString kFtpPassword = QStringLiteral("F_password");  // protected
inline const QString kFtpFolder = QStringLiteral("F_folder");      // text, empty
// Baidu_NetDisk_Cfg.
inline const QString kNetdiskEnabled = QStringLiteral("B_N_flag");                // switch, 0
inline const QString kNetdiskAuthCode = QStringLiteral("B_N_code");               // protected
inline const QString kNetdiskFolder = QStringLiteral("B_N_folder");               // text, empty
inline const QString kNetdiskAccessToken = QStringLiteral("B_N_access_token");    // protected
inline const QString kNetdiskRefreshToken = QStringLiteral("B_N_refresh_token");  // protected
inline const QString kNetdiskExpiresIn = QStringLiteral("B_N_expires_in");        // number, 0
inline const QString kNetdiskTokenTime = QStringLiteral("B_N_date_token");        // date-time, empty

inline constexpr int kDefaultVodaRedo = 0;
inline constexpr int kDefaultCreateRightMenu = 1;
inline constexpr int kDefaultBakOnExit = 1;
inline constexpr int kDefaultBakWithPrint = 1;
inline constexpr int kDefaultBakInterval = 1;
inline constexpr int kDefaultBakRetention = 30;
inline constexpr int kDefaultMailPort = 25;
inline constexpr int kDefaultFtpPort = 21;

// AppBaseDir + "/config.ini".
QString ConfigFilePath();

// True for the five keys whose values are secrets.
bool IsProtectedKey(const QString& section, const QString& key);

// "yyyy-mm-dd hh:mm:ss", the form of every date-time value of the file.
QString FormatConfigDateTime(const QDateTime& value);

class ConfigFile {
 public:
  explicit ConfigFile(const QString& path = ConfigFilePath()) : m_ini(path) {}
  const QString& Path() const { return m_ini.FileName(); }

  // Numbers and switches: the default for a missing, empty or non-numeric value.
  int ReadNumber(const QString& section, const QString& key, int def) const;
  // Texts: the default only for a missing key; a secret comes back in clear.
  QString ReadText(const QString& section, const QString& key, const QString& def = QString()) const;
  // True when the key holds a secret protected for another account (or with a
  // key this account no longer has): ReadText gives it as empty.
  bool SecretOfAnotherAccount(const QString& section, const QString& key) const;
  // A write the file system refuses raises plat::FileError "Unable to write to <path>";
  // so does a value whose stored form a read would not give back whole (more
  // than 2 047 characters; a secret grows by about a third once protected, so
  // a secret may hold about 1 500 characters). The file is then unchanged.
  void WriteNumber(const QString& section, const QString& key, int value);
  // A secret is stored protected (an empty secret as an empty value).
  void WriteText(const QString& section, const QString& key, const QString& value);
  void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);
  // Several texts in one replacement of the file: all of them reach it or none
  // does. Secrets among them are stored protected as WriteText stores them.
  void WriteAll(QList<plat::os::IniWrite> writes);

  // Section Other.
  int VodaRedo() const { return ReadNumber(kOther, kVodaRedo, kDefaultVodaRedo); }
  void SetVodaRedo(int value) { WriteNumber(kOther, kVodaRedo, value); }
  int CreateRightMenu() const { return ReadNumber(kOther, kCreateRightMenu, kDefaultCreateRightMenu); }
  void SetCreateRightMenu(int value) { WriteNumber(kOther, kCreateRightMenu, value); }
  // Section Camera_Cfg.
  int DeviceIndex() const { return ReadNumber(kCamera, kDeviceIndex, 0); }
  void SetDeviceIndex(int value) { WriteNumber(kCamera, kDeviceIndex, value); }
  int ResolutionIndex() const { return ReadNumber(kCamera, kResolutionIndex, 0); }
  void SetResolutionIndex(int value) { WriteNumber(kCamera, kResolutionIndex, value); }

 private:
  plat::os::IniFile m_ini;
};

}  // namespace data::config
