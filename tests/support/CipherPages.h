#pragma once
// The pages of a keyed book at rest, read and written as the engine keys them
// (the file format the program writes): each page is AES-256-CBC encrypted
// and carries, in the 48 bytes reserved at its end, its IV (16 bytes) and an
// HMAC-SHA1 (20 bytes) over its ciphertext, its IV and its page number
// (little-endian); the first page keeps the file's 16-byte salt in the clear
// and is encrypted from byte 16 on. A page written here decrypts and passes
// its checksum whatever it holds, so a test can put damage inside a page that
// only a check of the page's content can find.
//
// The file is read and written directly: no handle may write it meanwhile
// and a log beside it must hold no frames.
#include <QByteArray>
#include <QString>

namespace testsupport {

class CipherPages {
 public:
  // The bytes each page reserves at its end: IV, HMAC and padding.
  static constexpr int kReserve = 48;

  // The file's page size is the one a read-only handle opens it with; the
  // keys are derived from `password` and the file's salt (once per process).
  CipherPages(const QString& path, const QByteArray& password);

  int PageSize() const { return m_pageSize; }
  // The bytes of a page the engine uses (its page size less the reserve).
  int UsableSize() const { return m_pageSize - kReserve; }
  // Whole pages the file holds now.
  qint64 PageCount() const;

  // Page `page` (from 1) as stored: encrypted, with its IV and HMAC.
  QByteArray Stored(qint64 page) const;
  // Stores the bytes as given (a page of another copy, junk).
  void Store(qint64 page, const QByteArray& stored);

  // Page `page` decrypted, PageSize() bytes: page 1 begins with the engine's
  // "SQLite format 3" text in place of the salt; the reserve is zero.
  // std::runtime_error when its HMAC does not hold.
  QByteArray Read(qint64 page) const;
  // Encrypts `plain` (PageSize() bytes as Read gives them; the reserve and,
  // on page 1, the first 16 bytes are not used) with a fresh IV and stores it
  // with a valid HMAC.
  void Write(qint64 page, const QByteArray& plain);

 private:
  // Where the encrypted part of a page begins: after the salt on page 1.
  static int EncryptedFrom(qint64 page) { return page == 1 ? 16 : 0; }
  QByteArray Hmac(qint64 page, const QByteArray& stored) const;

  QString m_path;
  int m_pageSize = 0;
  QByteArray m_salt;
  QByteArray m_key;
  QByteArray m_hmacKey;
};

}  // namespace testsupport
