/*
 * Reads and writes single encrypted pages of a book file without going through the database
 * engine. The constructor reads the salt, derives both keys and finds the page size; the other
 * methods depend on all of these. Read() checks the HMAC before it decrypts, and Write() encrypts
 * first and then computes the HMAC over the result. Stored() and Store() move raw bytes, and the
 * file is opened anew for each access, so no page is cached.
 */
#include "support/CipherPages.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 16;
constexpr int kHmacBytes = 20;
constexpr int kKdfRounds = 64000;
constexpr int kHmacKdfRounds = 2;
constexpr unsigned char kHmacSaltMask = 0x3a;

const unsigned char* Bytes(const QByteArray& a) {
  return reinterpret_cast<const unsigned char*>(a.constData());
}
unsigned char* Bytes(QByteArray& a) { return reinterpret_cast<unsigned char*>(a.data()); }

QByteArray Pbkdf2(const QByteArray& secret, const QByteArray& salt, int rounds) {
  QByteArray out(kKeyBytes, '\0');
  if (PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), int(secret.size()), Bytes(salt), int(salt.size()), rounds,
                             kKeyBytes, Bytes(out)) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return out;
}

struct Keys {
  QByteArray password;
  QByteArray salt;
  QByteArray key;
  QByteArray hmacKey;
};

// The derivation costs some 70 ms: the copies of one book a test makes share
// its salt, so the keys are derived once.
Keys KeysFor(const QByteArray& password, const QByteArray& salt) {
  // The kept keys are shared by the whole process, and the lock is held during the derivation too,
  // so two threads asking for the same keys do not both compute them.
  static std::mutex mutex;
  static std::vector<Keys> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  for (const Keys& k : kept) {
    if (k.password == password && k.salt == salt) return k;
  }
  Keys k{password, salt, Pbkdf2(password, salt, kKdfRounds), {}};
  QByteArray hmacSalt = salt;
  // The HMAC key gets a salt of its own, the file's salt with each byte XORed with the mask: 0x00
  // becomes 0x3a and 0xff becomes 0xc5.
  for (char& c : hmacSalt) c = char(static_cast<unsigned char>(c) ^ kHmacSaltMask);
  // The secret here is the encryption key and not the password, so the first derivation must be
  // done before.
  k.hmacKey = Pbkdf2(k.key, hmacSalt, kHmacKdfRounds);
  kept.push_back(k);
  return k;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// AES-256-CBC without padding over whole blocks.
QByteArray Cbc(const QByteArray& key, const QByteArray& iv, const QByteArray& in, bool encrypt) {
  const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  // EVP may need up to one block more than the input; the result is cut to the written length
  // below.
  QByteArray out(in.size() + 16, '\0');
  int written = 0;
  int last = 0;
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), Bytes(out), &written, Bytes(in), int(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), Bytes(out) + written, &last) != 1) {
    throw std::runtime_error("AES-256-CBC failed");
  }
  out.truncate(written + last);
  return out;
}

QByteArray ReadAt(const QString& path, qint64 offset, int length) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) throw std::runtime_error("cannot read the book");
  QByteArray bytes = f.read(length);
  if (bytes.size() != length) throw std::runtime_error("the book ends before the page");
  return bytes;
}

}  // namespace

CipherPages::CipherPages(const QString& path, const QByteArray& password) : m_path(path) {
  m_salt = ReadAt(path, 0, kSaltBytes);
  const Keys keys = KeysFor(password, m_salt);
  m_key = keys.key;
  m_hmacKey = keys.hmacKey;
  // The page size is not visible without the key: it is the one at which the
  // first page's HMAC holds.
  const qint64 size = QFileInfo(path).size();
  for (int pageSize = 512; pageSize <= 65536; pageSize *= 2) {
    if (size < pageSize) break;
    // Set before the check, because Stored() and Hmac() work with the size being tried.
    m_pageSize = pageSize;
    const QByteArray first = Stored(1);
    if (Hmac(1, first) == first.mid(pageSize - kReserve + kIvBytes, kHmacBytes)) return;
  }
  // A wrong password and a damaged first page both end here.
  throw std::runtime_error("the first page does not decrypt with the password at any page size");
}

// The division drops an incomplete page at the end of the file.
qint64 CipherPages::PageCount() const { return QFileInfo(m_path).size() / m_pageSize; }

QByteArray CipherPages::Stored(qint64 page) const {
  // Pages count from 1: at 4096 bytes, page 3 begins at byte 8192.
  return ReadAt(m_path, (page - 1) * m_pageSize, m_pageSize);
}

void CipherPages::Store(qint64 page, const QByteArray& stored) {
  if (stored.size() != m_pageSize) throw std::runtime_error("a page of another size");
  QFile f(m_path);
  // ReadWrite keeps the existing content, where WriteOnly alone would truncate the book.
  if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * m_pageSize) || f.write(stored) != m_pageSize) {
    throw std::runtime_error("cannot write the page");
  }
}

QByteArray CipherPages::Hmac(qint64 page, const QByteArray& stored) const {
  const int from = EncryptedFrom(page);
  const int end = m_pageSize - kReserve + kIvBytes;  // the ciphertext and its IV
  QByteArray input = stored.mid(from, end - from);
  // The page number is part of the input, so a valid page copied to another position fails its
  // check. Page 258 is appended as the bytes 02 01 00 00.
  const auto number = quint32(page);
  for (int i = 0; i < 4; ++i) input.append(char((number >> (8 * i)) & 0xff));
  QByteArray mac(EVP_MAX_MD_SIZE, '\0');
  std::size_t length = 0;
  if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, Bytes(m_hmacKey), std::size_t(m_hmacKey.size()),
                Bytes(input), std::size_t(input.size()), Bytes(mac), std::size_t(mac.size()),
                &length) == nullptr) {
    throw std::runtime_error("HMAC-SHA1 failed");
  }
  mac.truncate(int(length));
  return mac;
}

QByteArray CipherPages::Read(qint64 page) const {
  const QByteArray stored = Stored(page);
  const int data = m_pageSize - kReserve;
  if (Hmac(page, stored) != stored.mid(data + kIvBytes, kHmacBytes)) {
    throw std::runtime_error("page " + std::to_string(page) + " fails its HMAC");
  }
  const int from = EncryptedFrom(page);
  // The text has 15 characters; the length of 16 takes in its terminating zero, so the data after
  // it keeps its offsets.
  QByteArray plain = page == 1 ? QByteArray("SQLite format 3", kSaltBytes) : QByteArray();
  plain += Cbc(m_key, stored.mid(data, kIvBytes), stored.mid(from, data - from), false);
  plain += QByteArray(kReserve, '\0');
  return plain;
}

void CipherPages::Write(qint64 page, const QByteArray& plain) {
  if (plain.size() != m_pageSize) throw std::runtime_error("a page of another size");
  const int data = m_pageSize - kReserve;
  const int from = EncryptedFrom(page);
  QByteArray reserve(kReserve, '\0');
  // Fills the whole reserve: the first 16 bytes are the IV, the next 20 are overwritten by the
  // HMAC and the last 12 stay random.
  if (RAND_bytes(Bytes(reserve), kReserve) != 1) throw std::runtime_error("no random bytes");
  QByteArray stored = page == 1 ? m_salt : QByteArray();
  stored += Cbc(m_key, reserve.left(kIvBytes), plain.mid(from, data - from), true);
  stored += reserve;
  // Comes last because the HMAC covers the new ciphertext and IV; it replaces as many bytes as it
  // has, so the page keeps its size.
  stored.replace(data + kIvBytes, kHmacBytes, Hmac(page, stored));
  Store(page, stored);
}

}  // namespace testsupport
