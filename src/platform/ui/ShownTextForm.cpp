#include "platform/ui/ShownTextForm.h"

#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace plat::ui {
namespace {

constexpr QChar kWordJoiner(0x2060);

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

QString FileNameOf(const QString& path) {
  qsizetype end = path.size();
  while (end > 1 && (path[end - 1] == QLatin1Char('/') || path[end - 1] == QLatin1Char('\\'))) --end;
  const QString trimmed = path.left(end);
  const qsizetype cut =
      std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
  const QString name = trimmed.mid(cut + 1);
  return name.isEmpty() ? path : name;
}

// A path a line names: the whole of a 【…】 that starts as one (spaces and
// all), elsewhere a run from a folder under the root or a drive up to a space
// or a sign. "/a/" at least: a lone "/" or "2024/03/05" is no path, nor the
// part of an address after "//".
struct PathSpan {
  qsizetype start = 0;
  qsizetype length = 0;
};

QList<PathSpan> PathsIn(const QString& line, QList<PathSpan>& quoted) {
  static const QRegularExpression startsAsPath(QStringLiteral("^(?:/[^/]+/|[A-Za-z]:[\\\\/]|~/)"));
  static const QRegularExpression barePath(QStringLiteral(
      "(?<![A-Za-z0-9._~:/\\\\-])(?:/[^\\s/【】（）()，。！？；：、“”\"'<>:]+/|[A-Za-z]:[\\\\/])"
      "[^\\s【】（）()，。！？；：、“”\"'<>:]*"));
  QList<PathSpan> paths;
  qsizetype from = 0;
  const auto bare = [&](qsizetype end) {
    for (auto it = barePath.globalMatch(line.mid(from, end - from)); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      paths.push_back({from + m.capturedStart(), m.capturedLength()});
    }
  };
  for (;;) {
    const qsizetype open = line.indexOf(QChar(0x3010), from);                       // 【
    const qsizetype close = open < 0 ? -1 : line.indexOf(QChar(0x3011), open + 1);  // 】
    if (close < 0) break;
    bare(open);
    const PathSpan inner{open + 1, close - open - 1};
    quoted.push_back(inner);
    if (startsAsPath.match(line.mid(inner.start, inner.length)).hasMatch()) paths.push_back(inner);
    from = close + 1;
  }
  bare(line.size());
  return paths;
}

// The spans of the operator's own words, their marks included.
QList<PathSpan> OwnWordsIn(const QString& line) {
  QList<PathSpan> own;
  for (qsizetype from = 0;;) {
    const qsizetype open = line.indexOf(plat::kOwnWordsOpen, from);
    const qsizetype close = open < 0 ? -1 : line.indexOf(plat::kOwnWordsClose, open + 1);
    if (close < 0) break;
    own.push_back({open, close + 1 - open});
    from = close + 1;
  }
  return own;
}

bool Overlaps(const PathSpan& a, const PathSpan& b) {
  return a.start < b.start + b.length && b.start < a.start + a.length;
}

// Engine text in what is left of a line once its quoted names and paths are out.
bool HoldsEngineText(const QString& words) {
  static const QRegularExpression engine(QStringLiteral(
      // a table or column name
      "[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9]|"
      // two English words in a row
      "[A-Za-z]{2,}[ :'\\-]+[A-Za-z]{2,}"));
  if (engine.match(words).hasMatch()) return true;
  // Latin letters without a Chinese word: a library's message.
  const bool latin = std::any_of(words.begin(), words.end(), [](QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
  });
  return latin && std::none_of(words.begin(), words.end(), IsCjk);
}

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
    bool forLog = false;
    out += text.mid(from, start - from) + DetailInOwnWords(detail, &forLog);
    if (forLog) LogDetail(kDetailMark + detail);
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

QString DetailInOwnWords(const QString& detail, bool* forLog) {
  if (forLog != nullptr) *forLog = false;
  QList<PathSpan> quoted;
  const QList<PathSpan> own = OwnWordsIn(detail);
  QList<PathSpan> paths = PathsIn(detail, quoted);
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [&own](const PathSpan& path) {
                               return std::any_of(own.begin(), own.end(), [&path](const PathSpan& mine) {
                                 return Overlaps(path, mine);
                               });
                             }),
              paths.end());
  // Spans in the order of the line, none inside another but a path in its 【…】.
  QList<PathSpan> outside = quoted + paths + own;
  std::sort(outside.begin(), outside.end(),
            [](const PathSpan& a, const PathSpan& b) { return a.start < b.start; });
  QString words;
  qsizetype from = 0;
  for (const PathSpan& span : outside) {
    if (span.start < from) continue;
    words += detail.mid(from, span.start - from);
    from = span.start + span.length;
  }
  words += detail.mid(from);
  if (HoldsEngineText(words)) {
    if (forLog != nullptr) *forLog = true;
    return kDetailInErrorLog;
  }
  QString shown;
  from = 0;
  bool replaced = false;
  for (const PathSpan& path : paths) {
    shown += detail.mid(from, path.start - from) + FileNameOf(detail.mid(path.start, path.length));
    replaced = true;
    from = path.start + path.length;
  }
  if (forLog != nullptr) *forLog = replaced;
  return replaced ? shown + detail.mid(from) : detail;
}

QString KeptWholeInLines(const QString& text) {
  static const QRegularExpression size(QStringLiteral(R"((\d) (B|KB|MB|GB|TB)(?![A-Za-z]))"));
  QString shown = text;
  shown.replace(size, QStringLiteral("\\1\u00A0\\2"));
  static const QRegularExpression named(QStringLiteral("【([^【】]*)】"));
  QString joined;
  qsizetype from = 0;
  for (auto it = named.globalMatch(shown); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString inside = m.captured(1);
    if (!inside.contains(QLatin1Char('/')) && !inside.contains(QLatin1Char('\\'))) continue;
    QString whole;
    for (qsizetype i = 0; i < inside.size(); ++i) {
      const QChar c = inside.at(i);
      if (i > 0 && !c.isLowSurrogate() && c != kWordJoiner && inside.at(i - 1) != kWordJoiner)
        whole += kWordJoiner;
      whole += c;
    }
    joined += shown.mid(from, m.capturedStart(1) - from) + whole;
    from = m.capturedEnd(1);
  }
  return joined + shown.mid(from);
}

QString ShownTextForm(const QString& text, TextKind kind) {
  return WithEndMark(OneMark(DetailsInOwnWords(NamesInBrackets(text))), kind);
}

void SetDetailLogHook(std::function<void(const QString& detail)> hook) {
  std::lock_guard lock(DetailHookMutex());
  DetailHook() = std::move(hook);
}

}  // namespace plat::ui
