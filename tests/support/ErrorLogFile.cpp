#include "support/ErrorLogFile.h"

#include <QFile>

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
  return text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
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
