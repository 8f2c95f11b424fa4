/*
 * Reads encrypted database pages through the engine's file handle, checks their HMAC-SHA1 and
 * decrypts them with AES-256-CBC. The constructor derives the HMAC key and prepares the OpenSSL
 * contexts once; Read then fetches a page, passes it to the sink if there is one, has Authentic
 * check it, and decrypts it into the caller's buffer. The contexts and the raw buffer are shared
 * by all calls, so one reader must not be used from two threads at once.
 */
#include "platform/db/CipherPageReader.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "platform/db/PageSink.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

constexpr int kCipherKeyBytes = 32;
constexpr int kIvBytes = 16;
constexpr int kHmacBytes = 20;
constexpr int kShaBlock = 64;
// The HMAC key is derived from the key with the salt masked so, in two rounds.
constexpr unsigned char kHmacSaltMask = 0x3a;
constexpr int kHmacKeyRounds = 2;
constexpr char kFileHeader[] = "SQLite format 3";  // with its terminating zero: 16 bytes

}  // namespace

CipherPageReader::CipherPageReader(sqlite3_file* file, int pageSize, const QByteArray& key,
                                   const QByteArray& salt)
    : m_file(file), m_pageSize(pageSize), m_raw(size_t(pageSize)) {
  if (file == nullptr || file->pMethods == nullptr || key.size() != kCipherKeyBytes ||
      salt.size() != kSaltBytes || pageSize <= kReservedBytes + kSaltBytes)
    return;
  unsigned char maskedSalt[kSaltBytes];
  for (int i = 0; i < kSaltBytes; ++i) maskedSalt[i] = static_cast<unsigned char>(salt[i]) ^ kHmacSaltMask;
  unsigned char hmacKey[kCipherKeyBytes];
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
  // The cipher key serves as the password here, so the HMAC gets a key of its own that still
  // depends on key and salt.
  if (PKCS5_PBKDF2_HMAC_SHA1(key.constData(), kCipherKeyBytes, maskedSalt, kSaltBytes, kHmacKeyRounds,
                             kCipherKeyBytes, hmacKey) != 1) {
    return;
  }
  // The HMAC's two pads are hashed once; each page continues copies of them.
  unsigned char inner[kShaBlock];
  unsigned char outer[kShaBlock];
  // The key fills 32 of the 64 bytes. The rest keep the bare pad value, which equals the key
  // padded with zeros as HMAC asks.
  std::memset(inner, 0x36, sizeof inner);
  std::memset(outer, 0x5c, sizeof outer);
  for (int i = 0; i < kCipherKeyBytes; ++i) {
    inner[i] ^= hmacKey[i];
    outer[i] ^= hmacKey[i];
  }
  m_cipher = EVP_CIPHER_CTX_new();
  m_inner = EVP_MD_CTX_new();
  m_outer = EVP_MD_CTX_new();
  m_work = EVP_MD_CTX_new();
  // The cipher key is set once here and the vector per page in Read. Padding is off because the
  // ciphertext is exactly as long as the plain text.
  m_ready = m_cipher && m_inner && m_outer && m_work &&
            EVP_DecryptInit_ex(m_cipher, EVP_aes_256_cbc(), nullptr, keyBytes, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(m_cipher, 0) == 1 &&
            EVP_DigestInit_ex(m_inner, EVP_sha1(), nullptr) == 1 &&
            EVP_DigestUpdate(m_inner, inner, sizeof inner) == 1 &&
            EVP_DigestInit_ex(m_outer, EVP_sha1(), nullptr) == 1 &&
            EVP_DigestUpdate(m_outer, outer, sizeof outer) == 1;
  // A plain memset of arrays that are not read again could be optimised away.
  OPENSSL_cleanse(hmacKey, sizeof hmacKey);
  OPENSSL_cleanse(inner, sizeof inner);
  OPENSSL_cleanse(outer, sizeof outer);
}

CipherPageReader::~CipherPageReader() {
  EVP_CIPHER_CTX_free(m_cipher);
  EVP_MD_CTX_free(m_inner);
  EVP_MD_CTX_free(m_outer);
  EVP_MD_CTX_free(m_work);
  if (!m_raw.empty()) OPENSSL_cleanse(m_raw.data(), m_raw.size());
}

bool CipherPageReader::Authentic(quint32 page, const unsigned char* from, int size) {
  // The number goes in lowest byte first on any machine: page 258 gives 2, 1, 0, 0. Hashing it
  // ties a page to its place, so a page copied to another position fails.
  const unsigned char number[4] = {static_cast<unsigned char>(page), static_cast<unsigned char>(page >> 8),
                                   static_cast<unsigned char>(page >> 16),
                                   static_cast<unsigned char>(page >> 24)};
  unsigned char innerHash[EVP_MAX_MD_SIZE];
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Works on a copy, so m_inner keeps its state for the next page.
  if (EVP_MD_CTX_copy_ex(m_work, m_inner) != 1 || EVP_DigestUpdate(m_work, from, size_t(size)) != 1 ||
      EVP_DigestUpdate(m_work, number, sizeof number) != 1 ||
      EVP_DigestFinal_ex(m_work, innerHash, &length) != 1 || length != kHmacBytes) {
    return false;
  }
  if (EVP_MD_CTX_copy_ex(m_work, m_outer) != 1 || EVP_DigestUpdate(m_work, innerHash, kHmacBytes) != 1 ||
      EVP_DigestFinal_ex(m_work, mac, &length) != 1 || length != kHmacBytes) {
    return false;
  }
  // The stored checksum lies right after the hashed bytes. CRYPTO_memcmp takes the same time
  // wherever the two differ.
  return CRYPTO_memcmp(mac, from + size, kHmacBytes) == 0;
}

bool CipherPageReader::Read(quint32 page, unsigned char* out) {
  if (!m_ready || page == 0) return false;
  // Ciphertext lands here first, and out stays untouched until the page has proved authentic.
  unsigned char* raw = m_raw.data();
  // A short read is no page (the engine fills it with zeros and says so).
  if (m_file->pMethods->xRead(m_file, raw, m_pageSize, sqlite3_int64(page - 1) * m_pageSize) != SQLITE_OK)
    return false;
  // The sink gets the page still encrypted and before the check, so it may also see pages that are
  // refused below.
  if (m_sink != nullptr) m_sink->Read(page, raw);
  // Page 1 begins with the salt in the clear, which is neither hashed nor decrypted.
  const int start = page == 1 ? kSaltBytes : 0;
  const int end = m_pageSize - kReservedBytes;
  const unsigned char* iv = raw + end;
  // The checksum covers the ciphertext and the vector after it.
  if (!Authentic(page, raw + start, end + kIvBytes - start)) return false;
  int written = 0;
  int last = 0;
  // Null cipher and key keep those set by the constructor and change only the vector. A failure
  // here can leave out partly written, so its content counts only when Read returns true.
  if (EVP_DecryptInit_ex(m_cipher, nullptr, nullptr, nullptr, iv) != 1 ||
      EVP_DecryptUpdate(m_cipher, out + start, &written, raw + start, end - start) != 1 ||
      EVP_DecryptFinal_ex(m_cipher, out + start + written, &last) != 1 || written + last != end - start) {
    return false;
  }
  // Copied as they are, so that out holds a page of full size.
  std::memcpy(out + end, raw + end, size_t(kReservedBytes));
  // Puts the usual file header where the salt stood.
  if (page == 1) std::memcpy(out, kFileHeader, sizeof kFileHeader);
  return true;
}

}  // namespace plat::db
