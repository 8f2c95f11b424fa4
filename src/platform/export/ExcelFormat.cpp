#include "platform/export/ExcelFormat.h"

#include <QStringList>

namespace plat::exporter {

namespace {

// Appends literal text in the Excel form: one quoted run; a double quote inside
// is escaped with a backslash.
void AppendLiteral(QString& out, const QString& text) {
  if (text.isEmpty()) return;
  QString run;
  auto flush = [&] {
    if (!run.isEmpty()) out += QLatin1Char('"') + run + QLatin1Char('"');
    run.clear();
  };
  for (QChar c : text) {
    if (c == QLatin1Char('"')) {
      flush();
      out += QStringLiteral("\\\"");
    } else {
      run += c;
    }
  }
  flush();
}

// Splits at ';' outside quotes.
QStringList SplitSections(const QString& mask) {
  QStringList sections;
  QString current;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (c == QLatin1Char(';')) {
      sections << current;
      current.clear();
      continue;
    }
    current += c;
  }
  sections << current;
  return sections;
}

struct NumberSection {
  QString code;      // Excel code of the section
  QString literals;  // the section's literal text only (what prints when no digit shows)
  bool hasForcedDigit = false;
  bool hasDigit = false;
};

// One section of a number mask. The runtime's rules: 0 and # are digits, the
// first '.' is the decimal point, any ',' before it switches on grouping by three
// (',' itself never prints), E+/E- start an exponent, quoted runs and every other
// character are literal.
NumberSection TranslateNumberSection(const QString& section) {
  struct Token {
    enum Kind { Digit, Point, Exponent, Literal } kind;
    QString text;
  };
  QVector<Token> tokens;
  bool grouping = false;
  bool pointSeen = false;
  NumberSection result;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int end = section.indexOf(c, i + 1);
      const QString text = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
      tokens.append({Token::Literal, text});
      result.literals += text;
      i = end < 0 ? section.size() : end;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      result.hasDigit = true;
      if (c == QLatin1Char('0')) result.hasForcedDigit = true;
      tokens.append({Token::Digit, QString(c)});
    } else if (c == QLatin1Char('.')) {
      if (!pointSeen) tokens.append({Token::Point, QStringLiteral(".")});
      pointSeen = true;
    } else if (c == QLatin1Char(',')) {
      if (!pointSeen) grouping = true;
    } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size() &&
               (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
      tokens.append({Token::Exponent, QStringLiteral("E") + section[i + 1]});
      ++i;
    } else {
      tokens.append({Token::Literal, QString(c)});
      result.literals += c;
    }
  }
  if (grouping) {
    // Excel groups when a ',' stands between two digit placeholders of the integer part.
    QVector<int> integerDigits;
    for (int i = 0; i < tokens.size() && tokens[i].kind != Token::Point && tokens[i].kind != Token::Exponent;
         ++i)
      if (tokens[i].kind == Token::Digit) integerDigits.append(i);
    if (integerDigits.size() >= 2)
      tokens[integerDigits[0]].text += QLatin1Char(',');
    else if (integerDigits.size() == 1)
      tokens[integerDigits[0]].text.prepend(QStringLiteral("#,"));
  }
  QString literalRun;  // neighbouring literals become one quoted run
  for (const Token& t : tokens) {
    if (t.kind == Token::Literal) {
      literalRun += t.text;
      continue;
    }
    AppendLiteral(result.code, literalRun);
    literalRun.clear();
    result.code += t.text;
  }
  AppendLiteral(result.code, literalRun);
  return result;
}

}  // namespace

QString ExcelFormat::FromNumberMask(const QString& mask) {
  if (mask.isEmpty()) return {};
  const QStringList raw = SplitSections(mask);
  const NumberSection positive = TranslateNumberSection(raw[0]);
  // A mask without digits ("合计") prints itself for every value, negative ones too.
  if (!positive.hasDigit && raw.size() == 1)
    return positive.code + QLatin1Char(';') + positive.code + QLatin1Char(';') + positive.code;
  // An empty negative or zero section means "use the positive one" in the grid;
  // Excel would print nothing, so spell it out.
  QString negative;
  const bool explicitNegative = raw.size() >= 2 && !raw[1].isEmpty();
  if (explicitNegative) negative = TranslateNumberSection(raw[1]).code;
  QString zero;
  const bool explicitZero = raw.size() >= 3 && !raw[2].isEmpty();
  if (explicitZero) zero = TranslateNumberSection(raw[2]).code;

  // With only optional digits the grid prints zero as the literals alone
  // ("#.####" -> ""), where Excel would still print the point.
  const bool zeroNeedsSection = !explicitZero && !positive.hasForcedDigit;
  if (!explicitNegative && !explicitZero && !zeroNeedsSection) return positive.code;
  if (!explicitNegative) negative = QStringLiteral("\"-\"") + positive.code;
  if (!explicitZero && !zeroNeedsSection) return positive.code + QLatin1Char(';') + negative;
  if (zeroNeedsSection) {
    AppendLiteral(zero, positive.literals);
    if (zero.isEmpty()) zero = QStringLiteral("\"\"");
  }
  return positive.code + QLatin1Char(';') + negative + QLatin1Char(';') + zero;
}

QString ExcelFormat::FromDateMask(const QString& mask) {
  QString out;
  bool hasToken = false;
  bool lastWasHour = false;
  int i = 0;
  auto runLength = [&](QChar c) {
    int n = 0;
    while (i + n < mask.size() && mask[i + n].toLower() == c) ++n;
    return n;
  };
  while (i < mask.size()) {
    const QChar c = mask[i];
    const QChar lower = c.toLower();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int end = mask.indexOf(c, i + 1);
      AppendLiteral(out, mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1));
      i = end < 0 ? mask.size() : end + 1;
      continue;
    }
    if (mask.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
      out += QStringLiteral("AM/PM");
      i += 5;
      continue;
    }
    if (mask.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0) {
      out += QStringLiteral("AM/PM");
      i += 4;
      continue;
    }
    const int n = runLength(lower);
    if (lower == QLatin1Char('y')) {
      out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    } else if (lower == QLatin1Char('m') || lower == QLatin1Char('n')) {
      // 'n' is always minutes; 'm' after an hour is minutes in both systems.
      const bool minutes = lower == QLatin1Char('n') || lastWasHour;
      out += minutes ? QString(qMin(n, 2), QLatin1Char('m')) : QString(qMin(n, 4), QLatin1Char('m'));
    } else if (lower == QLatin1Char('d')) {
      if (n >= 5)
        out += QStringLiteral("yyyy-mm-dd");
      else
        out += QString(n, QLatin1Char('d'));
    } else if (lower == QLatin1Char('h')) {
      out += QString(qMin(n, 2), QLatin1Char('h'));
    } else if (lower == QLatin1Char('s')) {
      out += QString(qMin(n, 2), QLatin1Char('s'));
    } else if (lower == QLatin1Char('z')) {
      // Fractions of a second exist in Excel only right after "ss.".
      if (out.endsWith(QStringLiteral("s.")))
        out += QStringLiteral("000");
      else if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    } else if (lower == QLatin1Char('c') && n == 1) {
      out += DefaultDateTime();
    } else if (lower == QLatin1Char('t')) {
      out += n >= 2 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    } else if (c == QLatin1Char('/')) {
      out += QLatin1Char('-');  // the fixed date separator
      i += 1;
      continue;
    } else if (c == QLatin1Char(':')) {
      out += QLatin1Char(':');
      i += 1;
      continue;
    } else if (c == QLatin1Char('.') || c == QLatin1Char(' ') || c == QLatin1Char('-')) {
      out += c;
      i += 1;
      continue;
    } else {
      AppendLiteral(out, QString(c));
      i += 1;
      continue;
    }
    hasToken = true;
    lastWasHour = lower == QLatin1Char('h');
    i += n;
  }
  return hasToken ? out : QString();
}

}  // namespace plat::exporter
