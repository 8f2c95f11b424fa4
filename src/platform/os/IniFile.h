#pragma once
// INI files with the Windows profile semantics (TIniFile): sections and keys
// match whatever their letter case, reads never create the file, a write changes
// only the line of its key and reaches the file at once.
//
// Reading: UTF-16LE when the file starts with FF FE, else UTF-8 when valid, else
// GB18030 (files made on Windows). Writing: UTF-8 without a byte-order mark, the
// file's own line ends (CR LF for a new file), replaced atomically. Writers on
// several threads of the process are serialised; each write reads the file anew.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat::os {

class IniDocument;

struct IniWrite {
  QString section;
  QString key;
  QString value;
};

class IniFile {
 public:
  explicit IniFile(const QString& path) : m_path(path) {}
  const QString& FileName() const { return m_path; }

  // The text after the first "=", blanks trimmed, one pair of enclosing '…' or "…"
  // removed, at most 2 047 characters; def when the file or the key is missing.
  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // StrToIntDef of the value (decimal, "0x" hex); def when missing, empty or not a number.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // ReadInteger(..., def ? 1 : 0) != 0.
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  double ReadFloat(const QString& section, const QString& key, double def) const;
  // The program's fixed date format; def when missing, empty or not a date.
  QDateTime ReadDateTime(const QString& section, const QString& key, const QDateTime& def) const;

  // Each write raises plat::FileError "Unable to write to <path>" when refused:
  // by the file system, when the file exists but cannot be read (its other
  // keys would be lost), or when the value is longer than a read returns
  // (2 047 characters; the text then says so). Line breaks inside a value
  // become blanks (a value is one line); a value with blanks at an end or in
  // enclosing quotes is written inside double quotes, so it reads back as is.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);
  void WriteFloat(const QString& section, const QString& key, double value);
  void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);
  // Several keys in one read-modify-write and one replacement of the file.
  void WriteAll(const QList<IniWrite>& writes);

  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

  // A section exists when it holds at least one key.
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;

 private:
  IniDocument Load() const;  // empty document when the file is missing or unreadable
  // change returns false when it changed nothing; the file is then left alone.
  void Modify(const std::function<bool(IniDocument&)>& change);

  QString m_path;
};

}  // namespace plat::os
