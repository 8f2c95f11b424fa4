/*
 * Decodes the raw bytes of an archive's entry name and turns the text into a relative path for
 * extraction, with an empty string as the refusal.
 */
#include "platform/archive/ZipEntryName.h"

#include <QStringDecoder>

#include "platform/cn/Cp936.h"

namespace plat::archive {

QString DecodeEntryName(const QByteArray& raw) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(raw);
  if (!utf8.hasError()) return text;
  return plat::FromCp936(raw);
}

QString SafeEntryPath(const QString& name) {
  QString path = name;
  // Done before the split, so "a\..\b" is refused just as "a/../b" is.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  // A name made of slashes alone is empty by now and refused here.
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return QString();
  if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return QString();
  for (const QString& part : path.split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return QString();
    if (part.contains(QChar(0))) return QString();
  }
  return path;
}

}  // namespace plat::archive
