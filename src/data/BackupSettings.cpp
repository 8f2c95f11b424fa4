/*
 * Reads the backup settings from the config file and works out when the next backup is due.
 * Loading moves an overdue time on and writes it back, while PlannedBackupTimeForSave only
 * computes a text and leaves storing it to its caller. Both take `now` as an argument, so one call
 * judges everything by the same moment.
 */
#include "data/BackupSettings.h"

#include <algorithm>

#include "data/ConfigFile.h"
#include "platform/rtl/Delphi.h"

namespace data {
namespace {

using namespace config;

QString DateText(const QDate& date) { return plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), date); }
// In these Delphi format strings mm means minutes after hh, but the month in DateText.
QString TimeText(const QDateTime& value) {
  return plat::rtl::FormatDateTime(QStringLiteral("hh:mm:ss"), value);
}

// With interval 3, time of day 18:00:00 and no stored next time, a load on day 10 at 19:00 first
// sets day 10 18:00:00, finds it past, and stores day 13 18:00:00. At 17:00 it would stay at day
// 10, with nothing written.
void MoveNextTime(BackupSettings& s, ConfigFile& file, const QDateTime& now) {
  if (s.BakTimeOfDay.isEmpty()) return;
  s.BakTimeText = TimeText(plat::rtl::StrToDateTime(s.BakTimeOfDay));
  if (s.BakNextTime.isEmpty()) s.BakNextTime = DateText(now.date()) + QLatin1Char(' ') + s.BakTimeText;
  if (now > plat::rtl::StrToDateTime(s.BakNextTime)) {
    // Counted from today, not from the missed time: a plan many intervals old moves on in one
    // step.
    s.BakNextTime = DateText(now.date().addDays(s.BakIntervalDays)) + QLatin1Char(' ') + s.BakTimeText;
    // The structure is changed before the write, so if the write throws, the moved time still
    // holds in memory.
    file.WriteText(kBak, kBakNextTime, s.BakNextTime);
  }
}

}  // namespace

void LoadBackupSettings(BackupSettings& s, ConfigFile& file, const QDateTime& now) {
  s.BakOnExit = file.ReadNumber(kBak, kBakOnExit, kDefaultBakOnExit);
  s.BakWithPrintStyles = file.ReadNumber(kBak, kBakWithPrint, kDefaultBakWithPrint);
  s.BakIntervalDays = file.ReadNumber(kBak, kBakInterval, kDefaultBakInterval);
  s.BakTimeOfDay = file.ReadText(kBak, kBakTimeOfDay);
  s.BakFolder = file.ReadText(kBak, kBakFolder);
  s.BakRetentionDays = std::max(0, file.ReadNumber(kBak, kBakRetention, kDefaultBakRetention));
  s.BakNextTime = file.ReadText(kBak, kBakNextTime);
  try {
    MoveNextTime(s, file, now);
  } catch (const std::exception&) {
    // An unreadable date or a refused write leaves the schedule as it stands.
  }

  s.MailEnabled = file.ReadNumber(kEmail, kMailEnabled, 0);
  s.MailHost = file.ReadText(kEmail, kMailHost);
  s.MailPort = file.ReadNumber(kEmail, kMailPort, kDefaultMailPort);
  s.MailUser = file.ReadText(kEmail, kMailUser);
  s.MailPassword = file.ReadText(kEmail, kMailPassword);
  s.MailRecipients = file.ReadText(kEmail, kMailRecipients);

  s.NetdiskEnabled = file.ReadNumber(kNetdisk, kNetdiskEnabled, 0);
  s.NetdiskAuthCode = file.ReadText(kNetdisk, kNetdiskAuthCode);
  s.NetdiskFolder = file.ReadText(kNetdisk, kNetdiskFolder);
  s.NetdiskAccessToken = file.ReadText(kNetdisk, kNetdiskAccessToken);
  s.NetdiskRefreshToken = file.ReadText(kNetdisk, kNetdiskRefreshToken);
  s.NetdiskExpiresIn = file.ReadNumber(kNetdisk, kNetdiskExpiresIn, 0);
  s.NetdiskTokenTime = file.ReadText(kNetdisk, kNetdiskTokenTime);

  s.FtpEnabled = file.ReadNumber(kFtp, kFtpEnabled, 0);
  s.FtpHost = file.ReadText(kFtp, kFtpHost);
  s.FtpPort = file.ReadNumber(kFtp, kFtpPort, kDefaultFtpPort);
  s.FtpUser = file.ReadText(kFtp, kFtpUser);
  s.FtpPassword = file.ReadText(kFtp, kFtpPassword);
  s.FtpFolder = file.ReadText(kFtp, kFtpFolder);

  // Asked key by key, since the text read above does not tell which account protected it.
  s.MailPasswordLocked = file.SecretOfAnotherAccount(kEmail, kMailPassword);
  s.NetdiskCodeLocked = file.SecretOfAnotherAccount(kNetdisk, kNetdiskAuthCode);
  s.FtpPasswordLocked = file.SecretOfAnotherAccount(kFtp, kFtpPassword);
}

// With interval 7, new time 20:00 and now day 10 12:00, a stored day 15 08:00 gives day 15 20:00,
// and a stored day 10 12:00 is due and gives day 17 20:00. An empty one gives day 10 20:00.
QString PlannedBackupTimeForSave(const QString& stored, const QTime& timeOfDay, int intervalDays,
                                 const QDateTime& now) {
  const QString time =
      plat::rtl::FormatDateTime(QStringLiteral("hh:mm:ss"), QDateTime(now.date(), timeOfDay));
  const QString later = DateText(now.date().addDays(intervalDays)) + QLatin1Char(' ') + time;
  QDateTime planned;
  if (stored.isEmpty() || !plat::rtl::TryStrToDateTime(stored, planned)) {
    const QString today = DateText(now.date()) + QLatin1Char(' ') + time;
    // A time of day equal to now counts as past, so the first backup is then planned one interval
    // ahead.
    return now >= QDateTime(now.date(), timeOfDay) ? later : today;
  }
  return now >= planned ? later : DateText(planned.date()) + QLatin1Char(' ') + time;
}

}  // namespace data
