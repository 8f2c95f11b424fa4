#pragma once
// The line model of one INI text: sections and keys found the way the Windows
// profile functions find them (case-insensitive, first section of a name wins),
// and changes that touch only the affected lines. Every other line (comments,
// blank lines, unknown keys, junk) stays exactly as it was.
#include <QString>
#include <QStringList>
#include <optional>

namespace plat::os {

class IniDocument {
 public:
  // An empty document writes CR LF line ends.
  IniDocument() = default;
  explicit IniDocument(const QString& text);

  // Every line followed by the document's line end (CR LF unless the text had LF only).
  QString Text() const;

  // The text after the first "=", blanks at both ends removed; nullopt when the key is missing.
  std::optional<QString> Value(const QString& section, const QString& key) const;
  // Replaces the key's line in place, else adds the key after the last line of its
  // section, else adds the section with the key at the end.
  void SetValue(const QString& section, const QString& key, const QString& value);
  // Remove every section of that name with all its lines; false when there was none.
  bool EraseSection(const QString& section);
  // Remove the key's line; false when there was none.
  bool DeleteKey(const QString& section, const QString& key);

  // Section names in file order, each name once.
  QStringList Sections() const;
  // Key names of the section in file order; empty for a missing section.
  QStringList Keys(const QString& section) const;

 private:
  struct KeyLine {
    QString key;
    QString value;
  };
  static std::optional<QString> SectionName(const QString& line);
  static std::optional<KeyLine> SplitKeyLine(const QString& line);
  static bool SameName(const QString& a, const QString& b);
  qsizetype FindSection(const QString& section) const;  // header line index or -1
  qsizetype SectionEnd(qsizetype header) const;         // next header or line count
  qsizetype FindKey(qsizetype header, const QString& key) const;

  QStringList m_lines;
  QString m_eol = QStringLiteral("\r\n");
};

}  // namespace plat::os
