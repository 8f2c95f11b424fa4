/*
 * Reads an error-log file as UTF-16 and cuts it up in two ways. ErrorLogEntries cuts only before a
 * time stamp, so an entry of several lines stays whole, while ErrorLogLines cuts at every CR LF
 * and drops it. Both give an empty list when the file cannot be opened.
 */
#include "support/ErrorLogFile.h"

#include <QFile>
#include <QRegularExpression>

namespace testsupport {
namespace {

// The text of a UTF-16LE file; a dangling last byte is dropped. Null when missing.
QString ReadUtf16(const QString& path, bool* found) {
  QFile file(path);
  *found = file.open(QIODevice::ReadOnly);
  if (!*found) return {};
  const QByteArray bytes = file.readAll();
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

QStringList ErrorLogEntries(const QString& path) {
  bool found = false;
  const QString text = ReadUtf16(path, &found);
  if (!found) return {};
  return SplitErrorLogEntries(text);
}

QStringList SplitErrorLogEntries(const QString& text) {
  // Only the U+FEFF is consumed: the lookarounds leave "\r\n" on the entry before and the stamp on
  // the entry after.
  static const QRegularExpression entryStart(
      QStringLiteral("(?:^|(?<=\r\n))\\x{FEFF}?(?=\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] )"));
  QStringList entries = text.split(entryStart, Qt::SkipEmptyParts);
  if (!entries.isEmpty() && entries.first().startsWith(QChar(0xFEFF))) entries.first().remove(0, 1);
  // A text of a lone U+FEFF has become an empty string by now.
  entries.removeAll(QString());
  return entries;
}

QStringList ErrorLogLines(const QString& path) {
  bool found = false;
  const QString text = ReadUtf16(path, &found);
  if (!found) return {};
  QStringList entries;
  for (QString entry : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    if (entry.startsWith(QChar(0xFEFF))) entry.remove(0, 1);
    entries << entry;
  }
  return entries;
}

}  // namespace testsupport
