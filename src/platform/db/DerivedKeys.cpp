/*
 * Supplies the raw key that opens an encrypted file and keeps it, so a later open with the same
 * password and salt can skip the PBKDF2 rounds. RawKeyText reads the salt through the engine's
 * file object, gets the key from FileKey, which searches a list under a mutex before deriving, and
 * writes both as hex. A process-wide atomic state leaves Unproven at most once, as callers report
 * how their opens went; once it is Refused, FileKey returns nothing.
 */
#include "platform/db/DerivedKeys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// The key derivation of the file format the program writes.
constexpr int kKdfRounds = 64000;
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
// Keys kept: the program's own files and the copies it checks share a few
// salts; files made new (compactions, tests) bring new ones.
constexpr std::size_t kKeptKeys = 32;

struct Derived {
  QByteArray password;
  QByteArray salt;
  QByteArray key;
};

enum class Proof { Unproven, Proven, Refused };

// Guards g_keys only; g_proof is atomic and is read without it.
std::mutex g_keysMutex;
std::vector<Derived> g_keys;  // the most recently used last
std::atomic<Proof> g_proof{Proof::Unproven};

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to be freed.
// The non-const data() first gives this array bytes of its own if they are shared, so wiping a key
// that FileKey returned leaves the entry in g_keys intact.
void Wipe(QByteArray& bytes) noexcept {
  if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
  bytes.clear();
}

QByteArray KeptKey(const QByteArray& password, const QByteArray& salt) {
  const std::lock_guard<std::mutex> lock(g_keysMutex);
  for (auto it = g_keys.begin(); it != g_keys.end(); ++it) {
    if (it->salt == salt && it->password == password) {
      QByteArray key = it->key;
      // Moves the match to the end: a hit on A in A, B, C leaves B, C, A. The front is thus the
      // least recently used entry, the one KeepKey evicts. The key is copied out beforehand
      // because `it` now points at another entry.
      std::rotate(it, it + 1, g_keys.end());
      return key;
    }
  }
  return {};
}

void KeepKey(const QByteArray& password, const QByteArray& salt, const QByteArray& key) {
  const std::lock_guard<std::mutex> lock(g_keysMutex);
  if (g_keys.size() >= kKeptKeys) {
    Wipe(g_keys.front().key);
    Wipe(g_keys.front().password);
    g_keys.erase(g_keys.begin());
  }
  g_keys.push_back(Derived{password, salt, key});
}

QByteArray Derive(const QByteArray& password, const QByteArray& salt) {
  QByteArray key(kKeyBytes, '\0');
  const bool derived =
      PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                             kKdfRounds, kKeyBytes, reinterpret_cast<unsigned char*>(key.data())) == 1;
  if (!derived) Wipe(key);
  return key;
}

}  // namespace

QByteArray FileKey(const QByteArray& password, const QByteArray& salt) {
  if (g_proof == Proof::Refused || password.isEmpty() || salt.size() != kSaltBytes) return {};
  QByteArray key = KeptKey(password, salt);
  if (key.isEmpty()) {
    // Derived outside the lock: another thread's open need not wait for it.
    key = Derive(password, salt);
    if (key.isEmpty()) return {};
    KeepKey(password, salt, key);
  }
  return key;
}

QByteArray FileSalt(sqlite3* db) {
  sqlite3_file* file = EngineFile(db);
  QByteArray salt(kSaltBytes, '\0');
  // A file shorter than 16 bytes makes xRead report a short read, not SQLITE_OK, so the
  // zero-filled buffer is never returned as a salt.
  if (file == nullptr || file->pMethods->xRead(file, salt.data(), kSaltBytes, 0) != SQLITE_OK) return {};
  return salt;
}

QByteArray RawKeyText(sqlite3* db, const QByteArray& password) {
  const QByteArray salt = FileSalt(db);
  if (salt.isEmpty()) return {};
  QByteArray key = FileKey(password, salt);
  if (key.isEmpty()) return {};
  QByteArray hex = key.toHex().toUpper();
  Wipe(key);
  // 32 key bytes and 16 salt bytes give 64 + 32 hex digits, 99 characters with the x and the
  // quotes.
  QByteArray text = "x'" + hex + salt.toHex().toUpper() + "'";
  Wipe(hex);
  return text;
}

void NoteRawKeyOpened() {
  Proof expected = Proof::Unproven;
  g_proof.compare_exchange_strong(expected, Proof::Proven);
}

void NoteRawKeyRefusedWherePasswordOpened() {
  Proof expected = Proof::Unproven;
  // The first verdict stands: once a raw key has opened a file, a later refusal changes nothing
  // and the kept keys stay.
  if (!g_proof.compare_exchange_strong(expected, Proof::Refused)) return;
  const std::lock_guard<std::mutex> lock(g_keysMutex);
  for (Derived& d : g_keys) {
    Wipe(d.key);
    Wipe(d.password);
  }
  g_keys.clear();
}

bool RawKeysUnproven() { return g_proof == Proof::Unproven; }

void WipeKeyText(QByteArray& text) noexcept { Wipe(text); }

}  // namespace plat::db
