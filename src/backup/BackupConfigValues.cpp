/*
 * Carries the backup settings between config.ini, the dialog and a test run.
 * LoadBackupConfigValues fills a BackupConfigValues with numbers as text, the form in which they
 * are typed. CheckBeforeSave or CheckBeforeTest then normalises those texts in place and returns
 * the first refusal, with the field to focus. SaveBackupConfigValues and SettingsForTest convert
 * the texts with toInt and check nothing themselves, so the matching check has to run first on the
 * same object.
 */
#include "backup/BackupConfigValues.h"

#include <QList>

#include "backup/BackupSettingsRules.h"
#include "backup/BackupTarget.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "platform/os/IniFile.h"
#include "platform/rtl/Delphi.h"

namespace backup {
namespace {

using namespace data::config;
using plat::os::IniWrite;

// Goes through an integer and back, so a stored value that is no number reaches the dialog as the
// default's digits and not as the unreadable text.
QString Number(const ConfigFile& f, const QString& section, const QString& key, int def) {
  return QString::number(f.ReadNumber(section, key, def));
}

// Any number but 0 counts as on. A stored 2 loads as true, and the next save writes it back as 1
// through Flag, the value the hand-off's gates test for.
bool Switch(const ConfigFile& f, const QString& section, const QString& key, int def) {
  return f.ReadNumber(section, key, def) != 0;
}

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// One mandatory text with its refusal. `text` points into the caller's BackupConfigValues, which
// has to outlive the check; nothing is copied.
struct Required {
  const QString* text;
  BackupConfigField field;
  const char16_t* message;
};

// Walks the fields in list order and stops at the first empty one, so the operator sees one
// message at a time. With host and password both empty, the host is named. The default refusal
// returned at the end has an empty message, which Refused() reads as accepted.
BackupConfigRefusal FirstEmpty(std::initializer_list<Required> fields) {
  for (const Required& r : fields) {
    if (r.text->isEmpty()) return {QString::fromUtf16(r.message), r.field};
  }
  return {};
}

// The port is not among these fields: both callers normalise it before they come here.
BackupConfigRefusal MailFields(const BackupConfigValues& v) {
  return FirstEmpty(
      {{&v.mailHost, BackupConfigField::MailHost, u"邮件服务器不能为空，请重新输入！"},
       {&v.mailUser, BackupConfigField::MailUser, u"发件邮箱不能为空，请重新输入！"},
       {&v.mailPassword, BackupConfigField::MailPassword, u"授权码/密码不能为空，请重新输入！"},
       {&v.mailRecipients, BackupConfigField::MailRecipients, u"收件邮箱不能为空，请重新输入！"}});
}

BackupConfigRefusal FtpFields(const BackupConfigValues& v) {
  return FirstEmpty({{&v.ftpHost, BackupConfigField::FtpHost, u"ftp服务器不能为空，请重新输入！"},
                     {&v.ftpUser, BackupConfigField::FtpUser, u"用户名不能为空，请重新输入！"},
                     {&v.ftpPassword, BackupConfigField::FtpPassword, u"密码不能为空，请重新输入！"},
                     {&v.ftpFolder, BackupConfigField::FtpFolder, u"ftp存放目录不能为空，请重新输入！"}});
}

BackupConfigRefusal NetdiskFields(const BackupConfigValues& v) {
  return FirstEmpty(
      {{&v.netdiskCode, BackupConfigField::NetdiskCode, u"授权码不能为空，请重新输入！"},
       {&v.netdiskFolder, BackupConfigField::NetdiskFolder, u"百度网盘存放目录不能为空，请重新输入！"}});
}

}  // namespace

BackupConfigValues LoadBackupConfigValues(const ConfigFile& f, const QDateTime& now) {
  BackupConfigValues v;
  v.onExit = Switch(f, kBak, kBakOnExit, kDefaultBakOnExit);
  v.timedSoftware = Switch(f, kBak, kBakTimedSoftware, 0);
  v.timedDatabase = Switch(f, kBak, kBakTimedDatabase, 0);
  v.withPrint = Switch(f, kBak, kBakWithPrint, kDefaultBakWithPrint);
  v.intervalDays = Number(f, kBak, kBakInterval, kDefaultBakInterval);
  QDateTime time;
  v.timeOfDay = plat::rtl::TryStrToDateTime(f.ReadText(kBak, kBakTimeOfDay), time) ? time : now;
  v.localFolder = f.ReadText(kBak, kBakFolder);
  v.retentionDays = Number(f, kBak, kBakRetention, kDefaultBakRetention);
  // Kept as the raw text; it is the starting point from which SaveBackupConfigValues plans the
  // next backup.
  v.storedNextDate = f.ReadText(kBak, kBakNextTime);

  v.mailOn = Switch(f, kEmail, kMailEnabled, 0);
  v.mailHost = f.ReadText(kEmail, kMailHost, kDefaultMailHost);
  v.mailPort = Number(f, kEmail, kMailPort, kDefaultMailPort);
  v.mailUser = f.ReadText(kEmail, kMailUser);
  v.mailPassword = f.ReadText(kEmail, kMailPassword);
  v.mailRecipients = f.ReadText(kEmail, kMailRecipients);

  v.ftpOn = Switch(f, kFtp, kFtpEnabled, 0);
  v.ftpHost = f.ReadText(kFtp, kFtpHost);
  v.ftpPort = Number(f, kFtp, kFtpPort, kDefaultFtpPort);
  v.ftpUser = f.ReadText(kFtp, kFtpUser);
  v.ftpPassword = f.ReadText(kFtp, kFtpPassword);
  v.ftpFolder = f.ReadText(kFtp, kFtpFolder);

  v.netdiskOn = Switch(f, kNetdisk, kNetdiskEnabled, 0);
  v.netdiskCode = f.ReadText(kNetdisk, kNetdiskAuthCode);
  v.netdiskFolder = f.ReadText(kNetdisk, kNetdiskFolder);

  // These defaults look at the text and not at the key, so a folder stored as empty is replaced
  // too. A local folder saved empty with the three backup switches off therefore comes back as the
  // default folder on the next load.
  if (v.localFolder.isEmpty()) v.localFolder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/");
  if (v.ftpFolder.isEmpty()) v.ftpFolder = DefaultRemoteBackupFolder();
  if (v.netdiskFolder.isEmpty()) v.netdiskFolder = DefaultRemoteBackupFolder();
  return v;
}

// The order of the checks decides which refusal is shown and how much of `v` is already
// normalised. A refused local folder returns before the retention days and both ports are touched,
// so these stay as typed.
BackupConfigRefusal CheckBeforeSave(BackupConfigValues& v) {
  v.intervalDays = NormalizeBackupNumber(BackupNumberField::IntervalDays, v.intervalDays);
  // An empty or overlong folder matters while at least one of the three backup switches is on. The
  // folder checks further down run for every folder that is not empty, whatever the switches say.
  if (v.onExit || v.timedSoftware || v.timedDatabase) {
    if (v.localFolder.isEmpty()) {
      return {QStringLiteral("本地备份路径不能为空，请重新选择！"), BackupConfigField::LocalFolder};
    }
    // The limit itself is allowed: 500 characters pass, 501 are refused.
    if (v.localFolder.size() > kMaxLocalFolderLength) {
      return {QStringLiteral("本地备份路径太长，请重新选择！"), BackupConfigField::LocalFolder};
    }
  }
  // A backup named like a file of a working folder would replace it.
  if (!v.localFolder.isEmpty()) {
    if (const QString refused = RefusedBackupFolder(v.localFolder); !refused.isEmpty()) {
      return {refused, BackupConfigField::LocalFolder};
    }
    // Every backup into it would be refused (another account could swap the archives).
    if (const std::optional<plat::fs::OpenFolder> open = plat::fs::FolderOpenToOthers(v.localFolder)) {
      return {OpenBackupFolderText(v.localFolder, *open), BackupConfigField::LocalFolder};
    }
  }
  v.retentionDays = NormalizeBackupNumber(BackupNumberField::RetentionDays, v.retentionDays);
  // The port is normalised even while mail is off, because the save writes it in either case; the
  // required texts are checked when mail is on.
  v.mailPort = NormalizeBackupNumber(BackupNumberField::MailPort, v.mailPort);
  if (v.mailOn) {
    if (BackupConfigRefusal r = MailFields(v); r.Refused()) return r;
  }
  v.ftpPort = NormalizeBackupNumber(BackupNumberField::FtpPort, v.ftpPort);
  if (v.ftpOn) {
    if (BackupConfigRefusal r = FtpFields(v); r.Refused()) return r;
  }
  if (v.netdiskOn) {
    if (BackupConfigRefusal r = NetdiskFields(v); r.Refused()) return r;
  }
  return {};
}

// Looks at the tested target alone and ignores its switch, so a target can be tried before it is
// switched on.
BackupConfigRefusal CheckBeforeTest(BackupConfigValues& v, BackupTarget target) {
  switch (target) {
    case BackupTarget::Mail:
      v.mailPort = NormalizeBackupNumber(BackupNumberField::MailPort, v.mailPort);
      return MailFields(v);
    case BackupTarget::Ftp:
      v.ftpPort = NormalizeBackupNumber(BackupNumberField::FtpPort, v.ftpPort);
      return FtpFields(v);
    case BackupTarget::Netdisk:
      return NetdiskFields(v);
  }
  return {};
}

void SaveBackupConfigValues(ConfigFile& file, const BackupConfigValues& v, const QDateTime& now) {
  // toInt gives 0 for a text that is no number, which is why the text has to be normalised
  // beforehand. The plan and the stored interval use this same value and cannot disagree.
  const int interval = v.intervalDays.toInt();
  // `v` is const and keeps the old stored date, so a second save from the same object plans from
  // that old date again.
  const QString next = data::PlannedBackupTimeForSave(v.storedNextDate, v.timeOfDay.time(), interval, now);
  const QList<IniWrite> writes{
      {kBak, kBakOnExit, Flag(v.onExit)},
      {kBak, kBakTimedSoftware, Flag(v.timedSoftware)},
      {kBak, kBakTimedDatabase, Flag(v.timedDatabase)},
      {kBak, kBakWithPrint, Flag(v.withPrint)},
      {kBak, kBakInterval, QString::number(interval)},
      {kBak, kBakTimeOfDay, FormatConfigDateTime(v.timeOfDay)},
      {kBak, kBakFolder, v.localFolder},
      {kBak, kBakRetention, QString::number(v.retentionDays.toInt())},
      {kBak, kBakNextTime, next},
      {kEmail, kMailEnabled, Flag(v.mailOn)},
      {kEmail, kMailHost, v.mailHost},
      {kEmail, kMailPort, QString::number(v.mailPort.toInt())},
      {kEmail, kMailUser, v.mailUser},
      {kEmail, kMailPassword, v.mailPassword},
      {kEmail, kMailRecipients, v.mailRecipients},
      {kFtp, kFtpEnabled, Flag(v.ftpOn)},
      {kFtp, kFtpHost, v.ftpHost},
      {kFtp, kFtpPort, QString::number(v.ftpPort.toInt())},
      {kFtp, kFtpUser, v.ftpUser},
      {kFtp, kFtpPassword, v.ftpPassword},
      {kFtp, kFtpFolder, v.ftpFolder},
      {kNetdisk, kNetdiskEnabled, Flag(v.netdiskOn)},
      {kNetdisk, kNetdiskAuthCode, v.netdiskCode},
      {kNetdisk, kNetdiskFolder, v.netdiskFolder},
  };
  file.WriteAll(writes);
}

// Works on a copy: `base` stays as it was, and the settings of the two other targets pass through
// unchanged.
data::BackupSettings SettingsForTest(const data::BackupSettings& base, const BackupConfigValues& v,
                                     BackupTarget target) {
  data::BackupSettings s = base;
  switch (target) {
    case BackupTarget::Mail:
      s.MailEnabled = v.mailOn ? 1 : 0;
      s.MailHost = v.mailHost;
      s.MailPort = v.mailPort.toInt();
      s.MailUser = v.mailUser;
      s.MailPassword = v.mailPassword;
      s.MailRecipients = v.mailRecipients;
      break;
    case BackupTarget::Ftp:
      s.FtpEnabled = v.ftpOn ? 1 : 0;
      s.FtpHost = v.ftpHost;
      s.FtpPort = v.ftpPort.toInt();
      s.FtpUser = v.ftpUser;
      s.FtpPassword = v.ftpPassword;
      s.FtpFolder = v.ftpFolder;
      break;
    case BackupTarget::Netdisk:
      s.NetdiskEnabled = v.netdiskOn ? 1 : 0;
      s.NetdiskAuthCode = v.netdiskCode;
      s.NetdiskFolder = v.netdiskFolder;
      s.NetdiskAccessToken.clear();
      break;
  }
  return s;
}

}  // namespace backup
