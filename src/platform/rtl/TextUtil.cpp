// Text helpers with the original runtime's narrow rules: Trim removes only
// control characters and the ASCII blank, case changes touch only a-z/A-Z.
#include <QUuid>

#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

bool IsTrimmed(QChar c) { return c.unicode() <= 0x20; }

}  // namespace

QString TrimLeft(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && IsTrimmed(text[start])) ++start;
  return text.mid(start);
}

QString TrimRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  return text.left(end);
}

QString Trim(const QString& text) { return TrimLeft(TrimRight(text)); }

QString UpperAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  }
  return out;
}

QString LowerAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  }
  return out;
}

QString CreateGuidText() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

}  // namespace plat::rtl
