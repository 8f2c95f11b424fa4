#pragma once
// One reader of the pages of an encrypted file, as the engine writes them:
// each page ends in 48 reserved bytes (its initialisation vector, then an
// HMAC-SHA1 over the page's ciphertext, that vector and the page's number);
// the rest is AES-256-CBC. The first page keeps the file's 16-byte salt in
// the clear in place of the engine's file header. A page is read, its
// checksum verified and decrypted once.
//
// A reader reads through an engine handle's own file (its VFS file, below
// the cipher): no descriptor of this program is opened or closed on the
// file, whose closing would drop the engine's locks on it. A reader, and
// the handle whose file it reads, are used by one thread.
#include <QByteArray>
#include <QtGlobal>
#include <vector>

struct evp_cipher_ctx_st;
struct sqlite3_file;
struct evp_md_ctx_st;

namespace plat::db {

class PageSink;

class CipherPageReader {
 public:
  // The bytes at the end of each page that the cipher keeps for itself.
  static constexpr int kReservedBytes = 48;
  static constexpr int kSaltBytes = 16;

  // `key` is the file's raw key (32 bytes), `salt` its first 16 bytes.
  CipherPageReader(sqlite3_file* file, int pageSize, const QByteArray& key, const QByteArray& salt);
  ~CipherPageReader();
  CipherPageReader(const CipherPageReader&) = delete;
  CipherPageReader& operator=(const CipherPageReader&) = delete;

  // False when the cipher could not be set up.
  bool Ready() const { return m_ready; }

  // Each page read from now on is handed to `sink` too (null: to none).
  void Tell(PageSink* sink) { m_sink = sink; }

  // Reads page `page` (1 is the first) into `out` (a page's bytes), its
  // first 16 bytes on page 1 being the engine's file header. False when the
  // page cannot be read whole or its checksum does not hold (a damaged
  // page, another file's page, a page moved from elsewhere, a wrong key).
  bool Read(quint32 page, unsigned char* out);

 private:
  bool Authentic(quint32 page, const unsigned char* from, int size);

  sqlite3_file* m_file;
  int m_pageSize;
  bool m_ready = false;
  PageSink* m_sink = nullptr;
  evp_cipher_ctx_st* m_cipher = nullptr;
  evp_md_ctx_st* m_inner = nullptr;  // SHA-1 over the HMAC key's inner pad
  evp_md_ctx_st* m_outer = nullptr;  // over its outer pad
  evp_md_ctx_st* m_work = nullptr;
  std::vector<unsigned char> m_raw;
};

}  // namespace plat::db
