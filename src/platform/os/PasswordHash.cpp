/*
 * Turns a password into a text that can be stored and checks a typed password against such a text.
 * HashPassword draws a salt, runs Derive and joins iteration count, salt and digest behind a
 * marker. VerifyPassword takes that text apart, repeats Derive with the stored salt and count, and
 * compares the digests. Stored text without the marker is compared directly with what was typed.
 */
#include "platform/os/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

#include "platform/base/AppException.h"

namespace plat::os {
namespace {

const QString kHashMarker = QStringLiteral("$pbkdf2-sha256$");
constexpr int kSaltSize = 16;
constexpr int kDigestSize = 32;
// A stored count outside this range is not ours: a tiny one would make the
// hash cheap to guess, a huge one would hold the login worker for minutes.
constexpr int kMinIterations = 10000;
// kPasswordHashIterations must stay within these two limits, or VerifyPassword would turn down
// every hash that HashPassword makes.
constexpr int kMaxIterations = 1000000;

QByteArray Derive(const QString& plain, const QByteArray& salt, int iterations) {
  const QByteArray pass = plain.toUtf8();
  QByteArray digest(kDigestSize, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                        iterations, EVP_sha256(), kDigestSize,
                        reinterpret_cast<unsigned char*>(digest.data())) != 1) {
    throw AppException(QStringLiteral("Password hashing failed"));
  }
  return digest;
}

QByteArray Sha256(const QByteArray& data) {
  QByteArray digest(kDigestSize, Qt::Uninitialized);
  unsigned int size = 0;
  if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char*>(digest.data()),
                 &size, EVP_sha256(), nullptr) != 1 ||
      size != kDigestSize) {
    throw AppException(QStringLiteral("Password hashing failed"));
  }
  return digest;
}

// Equal texts, compared through their digests so that the time taken tells
// nothing about how many leading characters matched, nor about the length.
bool SameTextConstantTime(const QString& a, const QString& b) {
  // Both digests are 32 bytes long whatever the texts are, so the comparison below covers the same
  // number of bytes each time.
  const QByteArray da = Sha256(a.toUtf8());
  const QByteArray db = Sha256(b.toUtf8());
  return CRYPTO_memcmp(da.constData(), db.constData(), kDigestSize) == 0;
}

}  // namespace

QString HashPassword(const QString& plain) {
  QByteArray salt(kSaltSize, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1) {
    throw AppException(QStringLiteral("No random data for a password salt"));
  }
  const QByteArray digest = Derive(plain, salt, kPasswordHashIterations);
  // Base64 has no "$" in its alphabet, so the separators stay unambiguous when VerifyPassword
  // splits the text.
  return kHashMarker + QString::number(kPasswordHashIterations) + QLatin1Char('$') +
         QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

bool IsPasswordHash(const QString& stored) { return stored.startsWith(kHashMarker); }

bool VerifyPassword(const QString& typed, const QString& stored) {
  if (!IsPasswordHash(stored)) return SameTextConstantTime(typed, stored);
  // The marker ends in "$" itself; what follows it, such as "100000$salt$digest", splits into
  // exactly three parts.
  const QStringList parts = stored.mid(kHashMarker.size()).split(QLatin1Char('$'));
  if (parts.size() != 3) return false;
  bool numeric = false;
  const int iterations = parts[0].toInt(&numeric);
  if (!numeric || iterations < kMinIterations || iterations > kMaxIterations) return false;
  const auto salt =
      QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto digest =
      QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // The size check must come before the comparison, which reads 32 bytes from both digests. The
  // salt may have any length but zero, since Derive takes its size from the array.
  if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestSize) return false;
  const QByteArray actual = Derive(typed, salt.decoded, iterations);
  return CRYPTO_memcmp(actual.constData(), digest.decoded.constData(), kDigestSize) == 0;
}

}  // namespace plat::os
