/*
 * Compares and edits single pages of closed book files through CipherPages objects opened with the
 * book's password. Each public function first refuses a file that has a non-empty log beside it,
 * because pages still in the log would be missed. Edits go only into the file at `path`; an older
 * copy is just read.
 */
#include "support/SavePages.h"

#include <QFileInfo>
#include <stdexcept>

#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "support/CipherPages.h"

namespace testsupport {
namespace {

void NoLogBeside(const QString& path) {
  if (QFileInfo(path + QStringLiteral("-wal")).size() > 0)
    throw std::runtime_error("a log lies beside the book: its pages are not all in the file");
}

}  // namespace

QVector<MappedPage> PagesChangedSince(const QString& path, const QString& older, const QByteArray& password) {
  NoLogBeside(path);
  NoLogBeside(older);
  const CipherPages now(path, password);
  const CipherPages before(older, password);
  const BookPageMap map(now, BookRoots(path, password));
  QVector<MappedPage> changed;
  for (const MappedPage& page : map.Pages()) {
    // A page past the end of the older copy counts as changed, and testing that first keeps Stored
    // from being asked for a page the copy lacks.
    if (page.number > before.PageCount() || now.Stored(page.number) != before.Stored(page.number))
      changed << page;
  }
  return changed;
}

void PutBackPages(const QString& path, const QString& older, const QByteArray& password,
                  const QVector<qint64>& pages) {
  NoLogBeside(path);
  NoLogBeside(older);
  CipherPages now(path, password);
  const CipherPages before(older, password);
  for (const qint64 page : pages) now.Store(page, before.Stored(page));
}

void EmptyIndexRoot(const QString& path, const QByteArray& password, const QString& name) {
  NoLogBeside(path);
  qint64 root = 0;
  {
    // The block ends this handle before CipherPages opens the same file for writing.
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly));
    root = plat::db::FirstColumnTexts(
               db.get(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type='index' AND name=?1"),
               name)
               .value(0)
               .toLongLong();
  }
  // An unknown name gives no row and so 0; page 1 is the root of the schema table, never of an
  // index.
  if (root <= 1) throw std::runtime_error("no such index");
  CipherPages pages(path, password);
  QByteArray page = pages.Read(root);
  page.fill('\0');
  page[0] = char(10);    // an index leaf
  PagePut2(page, 1, 0);  // no free block
  PagePut2(page, 3, 0);  // no cells
  // The cell content starts at the end of the usable area, as in any empty page; 65536 does not
  // fit in two bytes, and SQLite writes it as 0.
  PagePut2(page, 5, pages.UsableSize() == 65536 ? 0 : pages.UsableSize());
  page[7] = 0;
  pages.Write(root, page);
}

}  // namespace testsupport
