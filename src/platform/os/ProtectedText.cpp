/*
 * Encrypts texts with AES-256-GCM under a key kept in a file, and turns them back. Protect has
 * LoadKey create the key file when there is none, and returns the marker followed by the Base64 of
 * nonce, ciphertext and tag. TryUnprotect takes the same layout apart but only reads an existing
 * key. Each object caches its key under its own mutex, while Default hands out one object per key
 * path under a global one.
 */
#include "platform/os/ProtectedText.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <map>
#include <memory>

#include "platform/base/AppException.h"

namespace plat::os {
namespace {

const QString kProtectedMarker = QStringLiteral("PT1:");
// Bound into the tag without being stored: Protect and TryUnprotect must feed the same bytes, or
// the tag check fails.
constexpr char kAad[] = "PT1";
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

std::mutex g_defaultMutex;
QString g_defaultKeyPath;

// Writes a fresh key to a private temporary file and links it into place: the key
// file appears whole or not at all, and of two processes starting together the
// first link wins while the second reads that key.
void CreateKeyFile(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) throw FileError(QStringLiteral("Cannot create the key folder %1").arg(folder));
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  unsigned char key[kKeySize];
  if (RAND_bytes(key, kKeySize) != 1) throw FileError(QStringLiteral("No random data for a new key"));
  const QByteArray target = QFile::encodeName(path);
  // The process id keeps two processes that start together from writing into the same temporary
  // file.
  const QByteArray temp = target + ".tmp" + QByteArray::number(qint64(::getpid()));
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw FileError(QStringLiteral("Cannot create the key file %1").arg(path));
  // The fsync comes before the link, so the key's name does not appear before its bytes are on the
  // disk.
  const bool written = ::write(fd, key, kKeySize) == kKeySize && ::fsync(fd) == 0;
  ::close(fd);
  // link, unlike rename, does not replace an existing file: a new key over an old one would make
  // every text encrypted with the old one unreadable. EEXIST counts as success, because LoadKey
  // reads the file that stands there afterwards.
  const bool linked = written && (::link(temp.constData(), target.constData()) == 0 || errno == EEXIST);
  ::unlink(temp.constData());
  if (!linked) throw FileError(QStringLiteral("Cannot write the key file %1").arg(path));
}

}  // namespace

QString ProtectedText::DefaultKeyPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/" APP_NAME "/secret.key");
}

ProtectedText& ProtectedText::Default() {
  std::lock_guard<std::mutex> lock(g_defaultMutex);
  // One instance per key path, kept for the process, so references stay valid.
  static std::map<QString, std::unique_ptr<ProtectedText>> instances;
  const QString path = g_defaultKeyPath.isEmpty() ? DefaultKeyPath() : g_defaultKeyPath;
  auto& instance = instances[path];
  if (!instance) instance = std::make_unique<ProtectedText>(path);
  return *instance;
}

void ProtectedText::SetDefaultKeyPath(const QString& keyPath) {
  std::lock_guard<std::mutex> lock(g_defaultMutex);
  // Takes effect at the next call of Default; a reference handed out earlier keeps its object and
  // that object's key path.
  g_defaultKeyPath = keyPath;
}

bool ProtectedText::IsProtected(const QString& stored) { return stored.startsWith(kProtectedMarker); }

// With create set, a missing key file is made, and the result is a key or an exception. Without
// it, a missing or damaged file gives nullopt. The mutex is held throughout, so threads sharing
// the object do not create or load the key side by side.
std::optional<QByteArray> ProtectedText::LoadKey(bool create) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_key.isEmpty()) return m_key;
  if (create && !QFileInfo::exists(m_keyPath)) CreateKeyFile(m_keyPath);
  QFile file(m_keyPath);
  if (!file.open(QIODevice::ReadOnly)) {
    if (create) throw FileError(QStringLiteral("Cannot read the key file %1").arg(m_keyPath));
    return std::nullopt;
  }
  // Asks for one byte more than a key has: a file that is too long then shows as 33 bytes and is
  // refused, without being read whole.
  const QByteArray key = file.read(kKeySize + 1);
  if (key.size() != kKeySize) {
    if (create) throw FileError(QStringLiteral("The key file %1 is damaged").arg(m_keyPath));
    return std::nullopt;
  }
  // Reached only with a key of the right size; a failed load stores nothing, so the next call
  // tries the file again.
  m_key = key;
  return m_key;
}

QString ProtectedText::Protect(const QString& plain) {
  // An empty text needs no key file and stays empty; having no marker, it also comes back
  // unchanged from TryUnprotect.
  if (plain.isEmpty()) return QString();
  const QByteArray key = *LoadKey(true);
  const QByteArray text = plain.toUtf8();
  // GCM ciphertext is as long as its plaintext: 5 bytes of text make 12 + 5 + 16 = 33 bytes, or 44
  // characters of Base64 after the marker.
  QByteArray blob(kNonceSize + text.size() + kTagSize, Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(blob.data());
  auto* cipher = nonce + kNonceSize;
  auto* tag = cipher + text.size();
  // A GCM nonce must not repeat under one key, so each call draws its own; the same text encrypted
  // twice therefore gives two different results.
  if (RAND_bytes(nonce, kNonceSize) != 1) throw FileError(QStringLiteral("No random data for a nonce"));
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The order is fixed: key and nonce, then kAad (a null output marks it as data that is only
  // authenticated), then the text. The tag can be fetched only after the final step.
  const bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                        int(sizeof(kAad) - 1)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(text.constData()),
                        int(text.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) throw FileError(QStringLiteral("Encryption of a secret failed"));
  return kProtectedMarker + QString::fromLatin1(blob.toBase64());
}

std::optional<QString> ProtectedText::TryUnprotect(const QString& stored) {
  if (!IsProtected(stored)) return stored;
  const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kProtectedMarker.size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // The shortest blob let through has 28 bytes and gives a cipherSize of 0; anything shorter would
  // make it negative.
  if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) return std::nullopt;
  // No key is created here, since a fresh one could not open a text encrypted earlier.
  const auto key = LoadKey(false);
  if (!key) return std::nullopt;
  const QByteArray& blob = decoded.decoded;
  const auto* nonce = reinterpret_cast<const unsigned char*>(blob.constData());
  const auto* cipher = nonce + kNonceSize;
  const int cipherSize = int(blob.size()) - kNonceSize - kTagSize;
  QByteArray tag = blob.right(kTagSize);
  QByteArray text(cipherSize, Qt::Uninitialized);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The update fills text before anything is verified; the final step checks the tag. The contents
  // of text may therefore be used only when the whole chain succeeded.
  const bool ok =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key->constData()), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                        int(sizeof(kAad) - 1)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(text.data()), &len, cipher, cipherSize) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(text.data()) + len, &len) == 1;
  if (!ok) return std::nullopt;
  return QString::fromUtf8(text);
}

// Default is looked up on each call, so a path set by SetDefaultKeyPath applies from the next call
// on.
QString Protect(const QString& plain) { return ProtectedText::Default().Protect(plain); }

QString Unprotect(const QString& stored) { return ProtectedText::Default().Unprotect(stored); }

}  // namespace plat::os
