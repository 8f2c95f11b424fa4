#include "platform/db/SqlText.h"

#include <QRegularExpression>

namespace plat::db {

QString TopClause(QString& fields) {
  static const QRegularExpression top(QStringLiteral("^\\s*top\\s+(\\d+)\\s+(?=\\S)"),
                                      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = top.match(fields);
  if (!m.hasMatch()) return QString();
  const QString n = m.captured(1);
  fields.remove(0, m.capturedLength(0));
  return QStringLiteral(" LIMIT ") + n;
}

QString QuoteSqlText(const QString& text) {
  QString quoted = text;
  return quoted.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString SqlTextLiteral(const QString& text) {
  return QLatin1Char('\'') + QuoteSqlText(text) + QLatin1Char('\'');
}

}  // namespace plat::db
