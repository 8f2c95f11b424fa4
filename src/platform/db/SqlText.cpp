/*
 * Prepares pieces of SQL text and shortens statements for messages. Quoting works by doubling
 * single quotes, and the statement shortener relies on the same convention to find where a literal
 * ends.
 */
#include "platform/db/SqlText.h"

#include <QRegularExpression>

namespace plat::db {

QString TopClause(QString& fields) {
  // The lookahead demands something after the number, so "top 5" alone is left untouched, while
  // "top 10 id" becomes "id" and yields " LIMIT 10".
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

QString TextExcerpt(const QString& text, int length) {
  if (text.size() <= length) return text;
  return text.left(length) + QStringLiteral("…(共") + QString::number(text.size()) + QStringLiteral("字符)");
}

QString StatementExcerpt(const QString& statement) {
  QString out;
  qsizetype i = 0;
  const qsizetype n = statement.size();
  // Each pass copies the text up to and including an opening quote, then the shortened literal;
  // stopping once enough is gathered saves scanning the rest.
  while (i < n && out.size() < kStatementExcerptLength) {
    const qsizetype open = statement.indexOf(QLatin1Char('\''), i);
    if (open < 0) {
      out += QStringView(statement).mid(i);
      break;
    }
    out += QStringView(statement).mid(i, open + 1 - i);
    // The literal runs to the next quote that is not doubled.
    qsizetype close = open + 1;
    while (close < n) {
      if (statement[close] == QLatin1Char('\'')) {
        if (close + 1 < n && statement[close + 1] == QLatin1Char('\'')) {
          // A doubled quote belongs to the literal, so 'it''s' is one literal and not two.
          close += 2;
          continue;
        }
        break;
      }
      ++close;
    }
    const QString literal = statement.mid(open + 1, close - open - 1);
    out += TextExcerpt(literal);
    // An unterminated literal runs to the end of the statement and gets no closing quote.
    if (close < n) out += QLatin1Char('\'');
    i = close + 1;
  }
  return TextExcerpt(out, kStatementExcerptLength);
}

}  // namespace plat::db
