/*
 * Makes and checks the names of stored attachments under one byte limit and one set of forbidden
 * characters. StoredFileName adds a cleaned extension to the base; IsSafeStoredName tests a
 * finished name.
 */
#include "records/StoredFileName.h"

namespace records {
namespace {

bool IsUnsafeChar(QChar c) {
  return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\');
}

int Utf8Bytes(QChar c) {
  if (c.unicode() < 0x80) return 1;
  if (c.unicode() < 0x800) return 2;
  if (c.isSurrogate()) return 2;  // half of a four-byte character
  return 3;
}

}  // namespace

QString StoredFileName(const QString& base, const QString& sourceName) {
  const int dot = int(sourceName.lastIndexOf(QLatin1Char('.')));
  QString name = base;
  if (dot < 0) return name;
  int bytes = int(base.toUtf8().size());
  for (int i = dot; i < sourceName.size(); ++i) {
    QChar c = sourceName[i];
    if (IsUnsafeChar(c)) c = QLatin1Char('_');
    if (c.unicode() < 0x80) c = c.toLower();
    // A character of two halves is taken whole or not at all.
    const bool pair = c.isHighSurrogate() && i + 1 < sourceName.size() && sourceName[i + 1].isLowSurrogate();
    const int size = pair ? 4 : Utf8Bytes(c);
    // Stops at the first character that does not fit, so the extension loses only its end. The
    // base is never shortened here.
    if (bytes + size > kMaxStoredNameBytes) break;
    // Counted as 2 bytes above but stored as a one-byte "_", so the total can only err on the high
    // side.
    if (c.isSurrogate() && !pair) c = QLatin1Char('_');  // a lone half is no character
    name += c;
    if (pair) name += sourceName[++i];
    bytes += size;
  }
  return name;
}

bool IsSafeStoredName(const QString& fileName) {
  if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")) return false;
  for (const QChar c : fileName) {
    if (IsUnsafeChar(c)) return false;
  }
  // Counts bytes, not characters: 85 Chinese characters of three bytes make 255 and are refused.
  return fileName.toUtf8().size() <= kMaxStoredNameBytes;
}

}  // namespace records
