/*
 * Fills a page template with escaped values and writes the result as a UTF-8 file.
 */
#include "platform/ui/StartPageFile.h"

#include <QRegularExpression>
#include <QSaveFile>

#include "platform/base/AppException.h"

namespace plat::ui {

QString FillPagePlaceholders(QString page, const QList<QPair<QString, QString>>& values) {
  for (const auto& [placeholder, value] : values) page.replace(placeholder, value.toHtmlEscaped());
  return page;
}

void WriteStartPage(const QString& path, const QString& page) {
  QString text = page;
  text.replace(
      QRegularExpression(QStringLiteral("charset\\s*=\\s*gb2312"), QRegularExpression::CaseInsensitiveOption),
      QStringLiteral("charset=utf-8"));
  // CR LF becomes LF first: expanding at once would turn "\r\n" into "\r\r\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  if (!text.endsWith(QStringLiteral("\r\n"))) text += QStringLiteral("\r\n");

  // QSaveFile writes to a temporary file and replaces `path` on commit, so a failed write leaves
  // the old file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    throw plat::FileError(QStringLiteral("Unable to write to %1").arg(path));
  }
}

}  // namespace plat::ui
