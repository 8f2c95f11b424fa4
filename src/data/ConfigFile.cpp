/*
 * Reads and writes settings through one ini object, with secrets encrypted on the way in and
 * decrypted on the way out. IsProtectedKey alone decides what is secret, and the text paths,
 * single or batched, ask it; numbers and date-times bypass it.
 */
#include "data/ConfigFile.h"

#include "core/Globals.h"
#include "platform/os/ProtectedText.h"
#include "platform/rtl/Delphi.h"

namespace data::config {

QString ConfigFilePath() { return core::AppBaseDir.Get() + QStringLiteral("/config.ini"); }

bool IsProtectedKey(const QString& section, const QString& key) {
  const auto is = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  // A key is secret only within its own section, whatever the letter case: "e_PASSWORD" under
  // "email_cfg" is, F_password under Email_Cfg is not.
  if (is(section, kEmail)) return is(key, kMailPassword);
  if (is(section, kFtp)) return is(key, kFtpPassword);
  if (is(section, kNetdisk)) {
    return is(key, kNetdiskAuthCode) || is(key, kNetdiskAccessToken) || is(key, kNetdiskRefreshToken);
  }
  return false;
}

QString FormatConfigDateTime(const QDateTime& value) {
  // The second "mm" follows "hh" and means minutes: 5 March 2024, 14:07:09 gives "2024-03-05
  // 14:07:09".
  return plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), value);
}

int ConfigFile::ReadNumber(const QString& section, const QString& key, int def) const {
  return m_ini.ReadInteger(section, key, def);
}

QString ConfigFile::ReadText(const QString& section, const QString& key, const QString& def) const {
  const QString stored = m_ini.ReadString(section, key, def);
  // For a secret key that is missing, the default goes through Unprotect too.
  return IsProtectedKey(section, key) ? plat::os::Unprotect(stored) : stored;
}

bool ConfigFile::SecretOfAnotherAccount(const QString& section, const QString& key) const {
  if (!IsProtectedKey(section, key)) return false;
  const QString stored = m_ini.ReadString(section, key, QString());
  // Plain text must be ruled out first, since it needs no decrypting.
  return plat::os::ProtectedText::IsProtected(stored) &&
         !plat::os::ProtectedText::Default().TryUnprotect(stored).has_value();
}

void ConfigFile::WriteNumber(const QString& section, const QString& key, int value) {
  m_ini.WriteInteger(section, key, value);
}

void ConfigFile::WriteText(const QString& section, const QString& key, const QString& value) {
  m_ini.WriteString(section, key, IsProtectedKey(section, key) ? plat::os::Protect(value) : value);
}

void ConfigFile::WriteAll(QList<plat::os::IniWrite> writes) {
  // The list is a by-value copy, so the caller's texts stay in clear.
  for (plat::os::IniWrite& w : writes) {
    if (IsProtectedKey(w.section, w.key)) w.value = plat::os::Protect(w.value);
  }
  m_ini.WriteAll(writes);
}

void ConfigFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value) {
  m_ini.WriteString(section, key, FormatConfigDateTime(value));
}

}  // namespace data::config
