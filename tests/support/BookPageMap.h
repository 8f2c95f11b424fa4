#pragma once
// What each page of a sound keyed book is, read through CipherPages: the
// b-tree pages of every table and index with their cells, the overflow pages
// of their large rows and the pages of the free list. A test that damages a
// page picks the page, the cell and the byte it changes from here.
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

namespace testsupport {

class CipherPages;

enum class PageKind { TableInterior, TableLeaf, IndexInterior, IndexLeaf, Overflow, FreeTrunk, FreeLeaf };

const char* PageKindName(PageKind kind);

// The big-endian numbers of a decrypted page.
quint32 PageGet4(const QByteArray& page, int at);
int PageGet2(const QByteArray& page, int at);
void PagePut4(QByteArray& page, int at, quint32 value);
void PagePut2(QByteArray& page, int at, int value);

struct PageCell {
  int offset = 0;  // in the page
  int size = 0;    // as the page holds it (the part that overflows not counted)
  // Where in the page the number of the cell's first overflow page is; -1
  // when the cell's payload fits in the page.
  int overflowAt = -1;
};

struct MappedPage {
  qint64 number = 0;
  PageKind kind = PageKind::FreeLeaf;
  QString owner;   // the table or index; empty for a page of the free list
  int level = 0;   // 0 for a root; an overflow page has its cell's page's level
  int header = 0;  // where the b-tree page header begins: 100 on page 1, else 0
  // Where the cell pointer array ends and the cell content area begins.
  int pointersEnd = 0;
  int contentStart = 0;
  QVector<PageCell> cells;
};

// Every table and index of the book at `path` with its root page, the
// engine's own schema table ("sqlite_master", page 1) first (a read-only
// handle of its own).
QVector<QPair<QString, qint64>> BookRoots(const QString& path, const QByteArray& password);

class BookPageMap {
 public:
  // Walks every tree from its root and the free list from the header.
  // std::runtime_error where the book is not sound enough to be walked.
  BookPageMap(const CipherPages& pages, const QVector<QPair<QString, qint64>>& roots);

  // In page-number order; pages no tree or list reaches are not listed.
  const QVector<MappedPage>& Pages() const { return m_pages; }
  // The levels of the tree of `owner` (1: its root is a leaf).
  int Depth(const QString& owner) const;
  // How many pages of the kind the map holds.
  int Count(PageKind kind) const;

 private:
  void WalkTree(const CipherPages& pages, const QString& owner, qint64 page, int level);
  void WalkOverflow(const CipherPages& pages, const QString& owner, qint64 first, qint64 bytes, int level);
  void Add(MappedPage page);

  QVector<MappedPage> m_pages;
};

}  // namespace testsupport
