/*
 * Holds an INI text as a list of lines without their line ends and answers every question by
 * scanning that list anew. Lookups go from FindSection to a header index, then through SectionEnd
 * and FindKey to a line index, with -1 for no match. These indices hold only until a line is
 * inserted or removed, so the changing methods look them up afresh. Text joins the lines again
 * with the one line end chosen in the constructor.
 */
#include "platform/os/IniDocument.h"

#include <algorithm>

namespace plat::os {

IniDocument::IniDocument(const QString& text) {
  const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
  if (firstLf > 0 && text[firstLf - 1] != QLatin1Char('\r')) m_eol = QStringLiteral("\n");
  // Splitting an empty text would give one empty line, which Text would then write out as a blank
  // line.
  if (text.isEmpty()) return;
  m_lines = text.split(QLatin1Char('\n'));
  // "a\nb\n" splits into "a", "b" and an empty rest; the rest is no line of its own, and keeping
  // it would add a blank line at each load and save.
  if (text.endsWith(QLatin1Char('\n'))) m_lines.removeLast();
  for (QString& line : m_lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
}

QString IniDocument::Text() const {
  QString out;
  for (const QString& line : m_lines) {
    out += line;
    out += m_eol;
  }
  return out;
}

bool IniDocument::SameName(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> IniDocument::SectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  // "[ Main ] x" gives "Main"; a header without its closing bracket, "[Main", counts as well and
  // gives "Main".
  return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

std::optional<IniDocument::KeyLine> IniDocument::SplitKeyLine(const QString& line) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')) ||
      t.startsWith(QLatin1Char('['))) {
    return std::nullopt;
  }
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq < 0) return std::nullopt;
  // Only the first "=" separates: "a = b = c" gives the key "a" and the value "b = c".
  return KeyLine{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

qsizetype IniDocument::FindSection(const QString& section) const {
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    const auto name = SectionName(m_lines[i]);
    if (name && SameName(*name, section)) return i;
  }
  return -1;
}

qsizetype IniDocument::SectionEnd(qsizetype header) const {
  qsizetype i = header + 1;
  while (i < m_lines.size() && !SectionName(m_lines[i])) ++i;
  return i;
}

qsizetype IniDocument::FindKey(qsizetype header, const QString& key) const {
  const qsizetype end = SectionEnd(header);
  for (qsizetype i = header + 1; i < end; ++i) {
    const auto kv = SplitKeyLine(m_lines[i]);
    if (kv && SameName(kv->key, key)) return i;
  }
  return -1;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
  const qsizetype header = FindSection(section);
  if (header < 0) return std::nullopt;
  const qsizetype line = FindKey(header, key);
  if (line < 0) return std::nullopt;
  // FindKey returns only lines that SplitKeyLine could split, so the optional holds a value here.
  return SplitKeyLine(m_lines[line])->value;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value) {
  const qsizetype header = FindSection(section);
  if (header < 0) {
    m_lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
    return;
  }
  const qsizetype line = FindKey(header, key);
  if (line >= 0) {
    // Keep the key's own spelling and indentation; only the value changes.
    const QString& old = m_lines[line];
    qsizetype lead = 0;
    while (lead < old.size() && old[lead].isSpace()) ++lead;
    const qsizetype eq = old.indexOf(QLatin1Char('='));
    // With the value "new", "  Name = old" becomes "  Name=new": the indentation stays, the blanks
    // around "=" go.
    m_lines[line] = old.left(lead) + old.mid(lead, eq - lead).trimmed() + QLatin1Char('=') + value;
    return;
  }
  // Steps back over the blank lines that part this section from the next. With the header at 0, a
  // key at 1, a blank at 2 and the next header at 3, the new key goes in at 2.
  qsizetype insertAt = SectionEnd(header);
  while (insertAt > header + 1 && m_lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
  m_lines.insert(insertAt, key + QLatin1Char('=') + value);
}

bool IniDocument::EraseSection(const QString& section) {
  bool erased = false;
  // The removal shifts the later lines, so each round searches from the top until no section of
  // that name is left.
  for (qsizetype header = FindSection(section); header >= 0; header = FindSection(section)) {
    m_lines.remove(header, SectionEnd(header) - header);
    erased = true;
  }
  return erased;
}

bool IniDocument::DeleteKey(const QString& section, const QString& key) {
  const qsizetype header = FindSection(section);
  const qsizetype line = header < 0 ? -1 : FindKey(header, key);
  if (line < 0) return false;
  m_lines.removeAt(line);
  return true;
}

QStringList IniDocument::Sections() const {
  QStringList names;
  for (const QString& line : m_lines) {
    const auto name = SectionName(line);
    if (!name) continue;
    const bool seen =
        std::any_of(names.cbegin(), names.cend(), [&](const QString& n) { return SameName(n, *name); });
    if (!seen) names << *name;
  }
  return names;
}

QStringList IniDocument::Keys(const QString& section) const {
  QStringList keys;
  const qsizetype header = FindSection(section);
  if (header < 0) return keys;
  const qsizetype end = SectionEnd(header);
  for (qsizetype i = header + 1; i < end; ++i) {
    if (const auto kv = SplitKeyLine(m_lines[i])) keys << kv->key;
  }
  return keys;
}

}  // namespace plat::os
