#include "platform/os/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>

#include "platform/base/AppException.h"
#include "platform/fs/WriteFailure.h"
#include "platform/os/IniDocument.h"
#include "platform/os/TextCodec.h"
#include "platform/rtl/Delphi.h"

namespace plat::os {
namespace {

constexpr qsizetype kMaxValueLength = 2047;

std::mutex& WriteMutex() {
  static std::mutex mutex;
  return mutex;
}

QString OneLine(QString value) {
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return value;
}

// What a read trims from the ends of a value (QString::trimmed).
bool IsBlank(QChar c) { return c.isSpace(); }

bool EnclosedInQuotes(const QString& text) {
  return text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')) &&
         text.back() == text.front();
}

// The text to put after "=" so that a read gives the value back: a read trims
// blanks at both ends and removes one pair of enclosing quotes, so a value
// that a read would change is written inside a pair of double quotes.
QString StoredForm(const QString& value) {
  const bool changedByRead =
      !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()) || EnclosedInQuotes(value));
  return changedByRead ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

}  // namespace

IniDocument IniFile::Load() const {
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly)) return IniDocument();
  return IniDocument(DecodeWindowsText(file.readAll()));
}

void IniFile::Modify(const std::function<bool(IniDocument&)>& change) {
  std::lock_guard<std::mutex> lock(WriteMutex());
  const QFileInfo info(m_path);
  const QString failure = QStringLiteral("Unable to write to %1").arg(m_path);
  const auto refused = [this, &failure] { return FileError(failure, fs::FileWriteFailureText(m_path)); };
  // A file that exists but cannot be read would be replaced by the changed
  // lines alone: every other key would be lost.
  if (info.isDir()) {
    throw FileError(
        failure,
        QStringLiteral("配置文件【%1】是一个文件夹，无法写入！").arg(QDir::toNativeSeparators(m_path)));
  }
  if (info.exists()) {
    QFile probe(m_path);
    if (!probe.open(QIODevice::ReadOnly)) {
      throw FileError(failure,
                      QStringLiteral("无法读取配置文件【%1】！").arg(QDir::toNativeSeparators(m_path)));
    }
  }
  IniDocument doc = Load();
  if (!change(doc)) return;
  // A read-only file refuses the write even where its folder would allow a replacement.
  if (info.exists() && !info.isWritable()) throw refused();
  QSaveFile out(m_path);
  if (!out.open(QIODevice::WriteOnly)) throw refused();
  const QByteArray bytes = doc.Text().toUtf8();
  // QSaveFile buffers: a failing write shows only in flush, and commit would
  // still replace the file with what reached the disk.
  if (out.write(bytes) != bytes.size() || !out.flush() || !out.commit()) throw refused();
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const auto value = Load().Value(section, key);
  if (!value) return def;
  QString text = *value;
  if (EnclosedInQuotes(text)) text = text.mid(1, text.size() - 2);
  return text.left(kMaxValueLength);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  return rtl::StrToIntDef(ReadString(section, key, QString()), def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
  return rtl::StrToFloatDef(ReadString(section, key, QString()), def);
}

QDateTime IniFile::ReadDateTime(const QString& section, const QString& key, const QDateTime& def) const {
  const QString text = ReadString(section, key, QString());
  QDateTime value;
  if (text.isEmpty() || !rtl::TryStrToDateTime(text, value)) return def;
  return value;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  WriteAll({IniWrite{section, key, value}});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, rtl::IntToStr(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value) {
  WriteString(section, key, rtl::FloatToStr(value));
}

void IniFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value) {
  WriteString(section, key, rtl::DateTimeToStr(value));
}

void IniFile::WriteAll(const QList<IniWrite>& writes) {
  // A value a read would cut short is refused, before anything is written.
  for (const IniWrite& w : writes) {
    if (OneLine(w.value).size() > kMaxValueLength) {
      throw FileError(
          QStringLiteral("Unable to write to %1（[%2] %3 的值超过 %4 个字符，无法保存）")
              .arg(m_path, w.section, w.key)
              .arg(kMaxValueLength),
          QStringLiteral("配置项【%1】的值超过%2个字符，无法保存！").arg(w.key).arg(kMaxValueLength));
    }
  }
  Modify([&](IniDocument& doc) {
    for (const IniWrite& w : writes) doc.SetValue(w.section, w.key, StoredForm(OneLine(w.value)));
    return true;
  });
}

void IniFile::EraseSection(const QString& section) {
  Modify([&](IniDocument& doc) { return doc.EraseSection(section); });
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
  Modify([&](IniDocument& doc) { return doc.DeleteKey(section, key); });
}

bool IniFile::SectionExists(const QString& section) const { return !ReadSection(section).isEmpty(); }

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  return Load().Value(section, key).has_value();
}

QStringList IniFile::ReadSections() const { return Load().Sections(); }

QStringList IniFile::ReadSection(const QString& section) const { return Load().Keys(section); }

}  // namespace plat::os
