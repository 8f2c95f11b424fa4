/*
 * Copies one page between two closed files as raw bytes, with no decryption on the way. The keyed
 * handle serves only to learn the page size and the root page number, and it is gone before the
 * files are opened for the copy.
 */
#include "support/StalePage.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "platform/db/CipherPageSize.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"

namespace testsupport {

void PutBackRootPage(const QString& path, const QString& older, const QByteArray& password,
                     const QString& name) {
  if (QFileInfo(path + QStringLiteral("-wal")).size() > 0 ||
      QFileInfo(older + QStringLiteral("-wal")).size() > 0) {
    throw std::runtime_error("a log lies beside the book: its pages are not all in the file");
  }
  qint64 root = 0;
  int pageSize = 0;
  {
    // The number comes from the older copy and is used for both files, so the object must have the
    // same root page in each.
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(older, password, plat::db::OpenMode::ReadOnly));
    pageSize = plat::db::CipherPageSize(db.get());
    root = plat::db::FirstColumnTexts(
               db.get(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name=?1"), name)
               .value(0)
               .toLongLong();
  }
  if (root <= 1 || pageSize <= 0) throw std::runtime_error("no such table or index in the older copy");
  QFile from(older);
  QFile to(path);
  if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite))
    throw std::runtime_error("cannot open");
  // Page numbers start at 1: with pages of 4096 bytes, root 3 starts at byte 8192.
  const qint64 offset = (root - 1) * pageSize;
  if (!from.seek(offset)) throw std::runtime_error("cannot seek");
  const QByteArray page = from.read(pageSize);
  // A short read is refused before anything is written to the book.
  if (page.size() != pageSize || !to.seek(offset) || to.write(page) != pageSize) {
    throw std::runtime_error("cannot put the page back");
  }
}

}  // namespace testsupport
