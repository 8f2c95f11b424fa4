#include "platform/ui/ShownTextForm.h"

#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace plat::ui {
namespace {

std::mutex& DetailHookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const QString&)>& DetailHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

void LogDetail(const QString& detail) {
  std::function<void(const QString&)> hook;
  {
    std::lock_guard lock(DetailHookMutex());
    hook = DetailHook();
  }
  if (hook) hook(detail);
}

bool IsCjk(QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF; }

// A quoted name of the program (a command, a folder, a window): Chinese
// characters, digits and "、" only. Quoted signs ("/", "..") stay as they are.
bool IsQuotedName(const QString& inner) {
  if (inner.isEmpty()) return false;
  bool chinese = false;
  for (const QChar c : inner) {
    if (IsCjk(c)) {
      chinese = true;
    } else if (!c.isDigit() && c != QChar(0x3001)) {
      return false;
    }
  }
  return chinese;
}

QString NamesInBrackets(const QString& text) {
  static const QRegularExpression quoted(QStringLiteral("“([^“”]*)”"));
  QString out;
  qsizetype from = 0;
  for (auto it = quoted.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(from, m.capturedStart() - from);
    const QString inner = m.captured(1);
    out += IsQuotedName(inner) ? QStringLiteral("【") + inner + QStringLiteral("】") : m.captured(0);
    from = m.capturedEnd();
  }
  return out + text.mid(from);
}

QString DetailsInOwnWords(const QString& text) {
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype mark = text.indexOf(kDetailMark, from);
    if (mark < 0) break;
    const qsizetype start = mark + kDetailMark.size();
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
    const QString detail = text.mid(start, end - start);
    out += text.mid(from, start - from);
    if (IsEngineDetail(detail)) {
      LogDetail(kDetailMark + detail);
      out += kDetailInErrorLog;
    } else {
      out += detail;
    }
    from = end;
  }
  return out + text.mid(from);
}

// "。！" and the like: the marks of two texts put together. A run of the
// same mark ("请慎重！！！") is the text's own.
QString OneMark(QString text) {
  static const QRegularExpression doubled(QStringLiteral("。(?=[！？])|(?<=[！？])。"));
  text.replace(doubled, QString());
  return text;
}

// A sentence of the program's: it holds a Chinese sign of a sentence. A bare
// name, a version or a text ending in a file name is left as it stands.
bool EndsASentence(const QString& text) {
  const QChar last = text.back();
  if (!IsCjk(last) && last != QChar(0xFF09) && last != QChar(0x3011)) return false;  // ） 】
  static const QString signs = QStringLiteral("，。！？；：");
  return std::any_of(text.begin(), text.end(), [](QChar c) { return signs.contains(c); });
}

QString WithEndMark(QString text, TextKind kind) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  if (end == 0) return text;
  const QString tail = text.mid(end);
  text.truncate(end);
  // A detail left empty says nothing.
  if (text.endsWith(kDetailMark) && text.size() > kDetailMark.size()) text.chop(kDetailMark.size());
  const QChar mark = kind == TextKind::Question ? QChar(0xFF1F) : QChar(0xFF01);  // ？ ！
  static const QString replaced = QStringLiteral("。；，、：");
  if (replaced.contains(text.back())) {
    text.chop(1);
    return text + mark + tail;
  }
  return EndsASentence(text) ? text + mark + tail : text + tail;
}

}  // namespace

bool IsEngineDetail(const QString& detail) {
  static const QRegularExpression engine(QStringLiteral(
      // a path: a folder under the root or a drive
      "(^|[^A-Za-z0-9.])/[^\\s/]+/|[A-Za-z]:[\\\\/]|"
      // a table or column name
      "[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9]|"
      // two English words in a row
      "[A-Za-z]{2,}[ :'\\-]+[A-Za-z]{2,}"));
  if (engine.match(detail).hasMatch()) return true;
  // Latin letters without a Chinese word: a library's message.
  const bool latin = std::any_of(detail.begin(), detail.end(), [](QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
  });
  return latin && std::none_of(detail.begin(), detail.end(), IsCjk);
}

QString ShownTextForm(const QString& text, TextKind kind) {
  return WithEndMark(OneMark(DetailsInOwnWords(NamesInBrackets(text))), kind);
}

void SetDetailLogHook(std::function<void(const QString& detail)> hook) {
  std::lock_guard lock(DetailHookMutex());
  DetailHook() = std::move(hook);
}

}  // namespace plat::ui
