#include "backup/CopyFailureRecord.h"

#include "backup/BackupArchive.h"
#include "backup/ManualBackup.h"
#include "core/ErrorLog.h"
#include "data/ConfigFile.h"

namespace backup {
namespace {

// A line is cut to what one config.ini value holds.
constexpr qsizetype kLineLength = 1000;

QString LineKey(int n) { return QStringLiteral("B_copyfail%1").arg(n); }

}  // namespace

QList<plat::os::IniWrite> ExitCopyFailureWrites(const QDateTime& backupTime, const QStringList& failures) {
  using data::config::kBak;
  QList<plat::os::IniWrite> writes;
  writes.append(
      {kBak, kCopyFailTime, failures.isEmpty() ? QString() : data::config::FormatConfigDateTime(backupTime)});
  for (int n = 1; n <= kCopyFailLines; ++n) {
    QString line = n <= failures.size() ? failures.at(n - 1) : QString();
    // A fourth line only follows a break-off after three copies; it joins the last.
    if (n == kCopyFailLines && failures.size() > kCopyFailLines) {
      line = failures.mid(n - 1).join(QStringLiteral("；"));
    }
    if (line.size() > kLineLength) line = line.left(kLineLength - 6) + QStringLiteral("......");
    writes.append({kBak, LineKey(n), line});
  }
  return writes;
}

QString TakeExitCopyFailureNotice() {
  using data::config::kBak;
  try {
    data::config::ConfigFile file;
    const QString time = file.ReadText(kBak, kCopyFailTime);
    if (time.isEmpty()) return QString();
    QStringList lines;
    for (int n = 1; n <= kCopyFailLines; ++n) {
      const QString line = file.ReadText(kBak, LineKey(n));
      if (!line.isEmpty()) lines << line;
    }
    try {
      file.WriteAll(ExitCopyFailureWrites(QDateTime(), {}));
    } catch (const std::exception& e) {
      core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    }
    return QStringLiteral("上次退出系统时的备份（%1）：").arg(time) + kCopiesFailedHeading +
           QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    return QString();
  }
}

}  // namespace backup
