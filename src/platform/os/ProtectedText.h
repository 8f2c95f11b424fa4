#pragma once
// Secrets kept in configuration (remembered login password, mail and FTP
// passwords, netdisk tokens), protected for the current OS user.
//
// Protected form: "PT1:" + Base64(nonce 12 | ciphertext | tag 16), AES-256-GCM with
// the additional data "PT1", plaintext UTF-8, under a random 32-byte key of the
// user kept in a 0600 file outside the data folder, so that a copied data folder
// or another user's value does not unprotect.
#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

namespace plat::os {

class ProtectedText {
 public:
  // $XDG_CONFIG_HOME/<app>/secret.key.
  static QString DefaultKeyPath();
  // The instance behind the free functions below; keyPath empty = DefaultKeyPath().
  static ProtectedText& Default();
  static void SetDefaultKeyPath(const QString& keyPath);

  explicit ProtectedText(const QString& keyPath) : m_keyPath(keyPath) {}

  // Empty secret -> empty text; else the protected form. The key file is created
  // (folder 0700, file 0600) on first use. Never returns the secret in clear:
  // throws plat::FileError when the key cannot be made or read.
  QString Protect(const QString& plain);
  // No marker -> the value itself (plain text of older files); the protected form
  // -> the secret; nullopt when a marked value does not decrypt (another user's
  // key, a damaged or copied value, no key file).
  std::optional<QString> TryUnprotect(const QString& stored);
  // TryUnprotect, with an empty text for a value that does not decrypt.
  QString Unprotect(const QString& stored) { return TryUnprotect(stored).value_or(QString()); }

  static bool IsProtected(const QString& stored);

 private:
  std::optional<QByteArray> LoadKey(bool create);

  QString m_keyPath;
  std::mutex m_mutex;
  QByteArray m_key;  // cached after the first successful load
};

QString Protect(const QString& plain);
QString Unprotect(const QString& stored);

}  // namespace plat::os
