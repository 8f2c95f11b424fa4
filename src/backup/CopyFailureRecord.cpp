/*
 * Keeps a short queue of failed-copy records in numbered config keys. The exit backup gets back a
 * list of writes to apply, built from the records already held plus its own; the next start reads
 * the queue, empties it and turns it into one notice. Both sides share the same reader and writer,
 * so the key layout is decided in one place.
 */
#include "backup/CopyFailureRecord.h"

#include <algorithm>

#include "backup/BackupArchive.h"
#include "backup/BackupHandoff.h"
#include "core/ErrorLog.h"
#include "data/ConfigFile.h"

namespace backup {
namespace {

// A line is cut to what one config.ini value holds.
constexpr qsizetype kLineLength = 1000;

QString Key(int n) { return QStringLiteral("B_copyfail%1").arg(n); }
// One time key plus three line keys: record 0 takes numbers 0 to 3, record 1 takes 4 to 7, and the
// fifth record ends at 19.
constexpr int kKeysPerRecord = kCopyFailLines + 1;

struct Record {
  QString time;
  QStringList lines;
};

QList<Record> ReadRecords(const plat::os::IniFile& ini) {
  QList<Record> records;
  for (int r = 0; r < kCopyFailRecords; ++r) {
    Record record;
    record.time = ini.ReadString(data::config::kBak, Key(r * kKeysPerRecord), QString());
    // An empty time marks the end of the queue, so records must lie without gaps from number 0;
    // one after a gap would not be read.
    if (record.time.isEmpty()) break;
    for (int n = 1; n <= kCopyFailLines; ++n) {
      const QString line = ini.ReadString(data::config::kBak, Key(r * kKeysPerRecord + n), QString());
      if (!line.isEmpty()) record.lines << line;
    }
    records << record;
  }
  return records;
}

// The writes that leave `records` in the file where `held` records stood.
QList<plat::os::IniWrite> RecordWrites(const QList<Record>& records, qsizetype held) {
  QList<plat::os::IniWrite> writes;
  // Runs over the longer of the two counts, so slots no longer used are overwritten with empty
  // values. No records with two held gives eight empty writes.
  for (qsizetype r = 0; r < std::max(records.size(), held); ++r) {
    const Record record = r < records.size() ? records.at(r) : Record{};
    writes.append({data::config::kBak, Key(int(r) * kKeysPerRecord), record.time});
    for (int n = 1; n <= kCopyFailLines; ++n) {
      // value() yields an empty string past the end of the list, which clears lines left by a
      // longer record.
      writes.append({data::config::kBak, Key(int(r) * kKeysPerRecord + n), record.lines.value(n - 1)});
    }
  }
  return writes;
}

}  // namespace

QList<plat::os::IniWrite> ExitCopyFailureWrites(const QDateTime& backupTime, const QStringList& failures,
                                                const plat::os::IniFile& current) {
  if (failures.isEmpty()) return {};
  Record record;
  record.time = data::config::FormatConfigDateTime(backupTime);
  for (int n = 1; n <= kCopyFailLines && n <= failures.size(); ++n) {
    QString line = failures.at(n - 1);
    // A fourth line only follows a break-off after three copies; it joins the last.
    if (n == kCopyFailLines && failures.size() > kCopyFailLines) {
      // With five failures the third line carries the third, fourth and fifth.
      line = failures.mid(n - 1).join(QStringLiteral("；"));
    }
    // The six dots count towards the limit: a line of 1200 characters keeps its first 994.
    if (line.size() > kLineLength) line = line.left(kLineLength - 6) + QStringLiteral("......");
    record.lines << line;
  }
  QList<Record> records = ReadRecords(current);
  const qsizetype held = records.size();
  records << record;
  while (records.size() > kCopyFailRecords) records.removeFirst();
  return RecordWrites(records, held);
}

QString TakeExitCopyFailureNotice() {
  try {
    data::config::ConfigFile file;
    const QList<Record> records = ReadRecords(plat::os::IniFile(file.Path()));
    if (records.isEmpty()) return QString();
    try {
      // Has its own handler so that a failed write is logged and the notice is still returned; the
      // outer one would return nothing.
      file.WriteAll(RecordWrites({}, records.size()));
    } catch (const std::exception& e) {
      core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    }
    QStringList blocks;
    for (const Record& record : records) {
      blocks << QStringLiteral("上次退出系统时的备份（%1）：").arg(record.time) + kCopiesFailedHeading +
                    QLatin1Char('\n') + record.lines.join(QLatin1Char('\n'));
    }
    return blocks.join(QLatin1Char('\n'));
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    return QString();
  }
}

}  // namespace backup
