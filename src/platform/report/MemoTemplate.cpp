/*
 * Cuts a memo text into pieces in one pass from left to right. Literal text gathers in a buffer
 * until a bracket opens; the matching bracket is then found, the buffer is flushed as a piece and
 * the inside goes to the expression parser. The pieces therefore keep the order of the text.
 */
#include "platform/report/MemoTemplate.h"

#include "platform/base/AppException.h"

namespace plat::report {

namespace {

// Index of the "]" that closes the "[" at `open`, skipping quoted texts and
// nested brackets; -1 when there is none.
int ClosingBracket(const QString& text, int open) {
  // In "[A[']']]" the depth goes to 2, the quoted bracket is passed over, and the last character
  // brings it back to 0, giving index 7. A quote left open swallows the rest and ends in -1.
  int depth = 0;
  QChar quote;
  for (int i = open; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u'[') {
      ++depth;
    } else if (c == u']' && --depth == 0) {
      return i;
    }
  }
  return -1;
}

}  // namespace

MemoTemplate MemoTemplate::Parse(const QString& text) {
  MemoTemplate t;
  QString literal;
  int i = 0;
  while (i < text.size()) {
    const int open = int(text.indexOf(u'[', i));
    if (open < 0) {
      literal += text.mid(i);
      break;
    }
    literal += text.mid(i, open - i);
    const int close = ClosingBracket(text, open);
    if (close < 0) throw ReportError(QStringLiteral("表达式“%1”缺少“]”").arg(text.mid(open)));
    const QString source = text.mid(open + 1, close - open - 1);
    i = close + 1;
    // Empty brackets stay as text, so "a[]b" becomes one literal piece and the template still
    // counts as plain.
    if (source.trimmed().isEmpty()) {
      literal += text.mid(open, close - open + 1);
      continue;
    }
    if (!literal.isEmpty()) t.m_pieces.push_back({literal, {}, {}, false});
    literal.clear();
    Piece piece;
    piece.source = source;
    piece.isExpression = true;
    try {
      piece.expression = Expression::Parse(source);
    } catch (const ReportError& e) {
      throw ReportError(QStringLiteral("表达式“%1”有误：%2").arg(source, e.Message()));
    }
    t.m_pieces.push_back(std::move(piece));
    t.m_plain = false;
  }
  if (!literal.isEmpty()) t.m_pieces.push_back({literal, {}, {}, false});
  return t;
}

bool MemoTemplate::UsesTotalPages() const {
  for (const Piece& p : m_pieces)
    if (p.isExpression && p.expression.UsesTotalPages()) return true;
  return false;
}

}  // namespace plat::report
