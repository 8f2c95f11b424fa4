/*
 * Builds the text parts that name a backup's files and its log row's date, with path separators
 * and control characters taken out of the operator's name.
 */
#include "backup/BackupNames.h"

#include "core/Globals.h"
#include "platform/rtl/Delphi.h"

namespace backup {

QString FileNameComponent(const QString& text) {
  QString safe = text;
  for (QChar& c : safe) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) {
      c = QLatin1Char('_');
    }
  }
  return safe;
}

BackupNames::BackupNames(const QString& operatorName, const QString& backupKind, const QDateTime& time)
    : version(core::VersionText()),
      kind(backupKind),
      stamp(plat::rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), time)) {
  // Only the operator's name is cleaned here; version, kind and stamp are joined as they come.
  baseName = version + QLatin1Char('_') + FileNameComponent(operatorName) + QLatin1Char('_') + kind +
             QLatin1Char('_') + stamp;
}

QString BackupDateText(const QDateTime& time) {
  return plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), time);
}

}  // namespace backup
