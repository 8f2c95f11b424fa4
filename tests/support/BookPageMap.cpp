/*
 * Builds a list of what each reachable page of a book is by following the page numbers stored in
 * the pages themselves. BookRoots() supplies the starting points, the constructor walks each tree
 * and then the free list, and both walks record their pages through Add(). WalkTree() parses the
 * cells of a b-tree page, hands large payloads to WalkOverflow() and calls itself for the
 * children. Structural faults that the walk notices end it with an exception, so no partial map is
 * left.
 */
#include "support/BookPageMap.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "support/CipherPages.h"

namespace testsupport {
namespace {

// The engine's variable-length integer at `at`; `at` moves past it.
qint64 GetVarint(const QByteArray& page, int& at) {
  // Seven bits come from each byte while its top bit is set, the high bits first: 0x81 0x00 gives
  // 1 * 128 + 0 = 128. A ninth byte gives all eight bits, which makes 8 * 7 + 8 = 64.
  quint64 value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= page.size()) throw std::runtime_error("a varint reaches out of its page");
    const auto byte = static_cast<unsigned char>(page[at++]);
    if (i == 8) return qint64((value << 8) | byte);
    value = (value << 7) | (byte & 0x7f);
    if ((byte & 0x80) == 0) break;
  }
  return qint64(value);
}

// How much of a payload of `payload` bytes a cell keeps in its page.
int LocalPayload(qint64 payload, bool tableLeaf, int usable) {
  // With 4048 usable bytes a table leaf has minLocal 483 and maxLocal 4013. A payload of 5000
  // keeps 483 + 4517 % 4044 = 956 bytes, and the other 4044 fill one overflow page exactly. For
  // 4100 the surplus is 4100, over the maximum, so 483 bytes stay.
  const int minLocal = (usable - 12) * 32 / 255 - 23;
  const int maxLocal = tableLeaf ? usable - 35 : (usable - 12) * 64 / 255 - 23;
  if (payload <= maxLocal) return int(payload);
  const int surplus = int(minLocal + (payload - minLocal) % (usable - 4));
  return surplus <= maxLocal ? surplus : minLocal;
}

// Bounds the map: a free-list trunk chain that loops back adds pages on every turn, so Add() ends
// it with an exception.
constexpr int kMostPages = 1 << 22;

MappedPage Mapped(qint64 number, PageKind kind, const QString& owner = {}, int level = 0) {
  MappedPage page;
  page.number = number;
  page.kind = kind;
  page.owner = owner;
  page.level = level;
  return page;
}

}  // namespace

quint32 PageGet4(const QByteArray& page, int at) {
  if (at < 0 || at + 4 > page.size()) throw std::runtime_error("a number reaches out of its page");
  // Unsigned bytes matter here: a plain char of 0x80 or more could be negative and spoil the
  // higher bits when widened.
  const auto* p = reinterpret_cast<const unsigned char*>(page.constData()) + at;
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

int PageGet2(const QByteArray& page, int at) {
  if (at < 0 || at + 2 > page.size()) throw std::runtime_error("a number reaches out of its page");
  const auto* p = reinterpret_cast<const unsigned char*>(page.constData()) + at;
  return (int(p[0]) << 8) | int(p[1]);
}

void PagePut4(QByteArray& page, int at, quint32 value) {
  if (at < 0 || at + 4 > page.size()) throw std::runtime_error("a number reaches out of its page");
  for (int i = 0; i < 4; ++i) page[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

void PagePut2(QByteArray& page, int at, int value) {
  if (at < 0 || at + 2 > page.size()) throw std::runtime_error("a number reaches out of its page");
  page[at] = char((value >> 8) & 0xff);
  page[at + 1] = char(value & 0xff);
}

const char* PageKindName(PageKind kind) {
  switch (kind) {
    case PageKind::TableInterior:
      return "table interior";
    case PageKind::TableLeaf:
      return "table leaf";
    case PageKind::IndexInterior:
      return "index interior";
    case PageKind::IndexLeaf:
      return "index leaf";
    case PageKind::Overflow:
      return "overflow";
    case PageKind::FreeTrunk:
      return "free-list trunk";
    case PageKind::FreeLeaf:
      return "free-list leaf";
  }
  return "?";
}

QVector<QPair<QString, qint64>> BookRoots(const QString& path, const QByteArray& password) {
  const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly));
  // The schema table does not list itself, so it is put in by hand. The rootpage condition below
  // leaves out entries without a tree, such as views and triggers.
  QVector<QPair<QString, qint64>> roots{{QStringLiteral("sqlite_master"), 1}};
  const plat::db::UniqueStatement stmt = plat::db::PrepareStatement(
      db.get(),
      QStringLiteral("SELECT name, rootpage FROM sqlite_master WHERE rootpage > 0 ORDER BY rootpage"));
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    roots.append({plat::db::ColumnText(stmt.get(), 0), sqlite3_column_int64(stmt.get(), 1)});
  }
  return roots;
}

BookPageMap::BookPageMap(const CipherPages& pages, const QVector<QPair<QString, qint64>>& roots) {
  for (const auto& [name, root] : roots) WalkTree(pages, name, root, 0);
  const QByteArray first = pages.Read(1);
  // The file header on page 1 names the first trunk page at byte 32 and the number of free pages
  // at byte 36; a trunk of 0 means an empty list.
  qint64 trunk = PageGet4(first, 32);
  const qint64 listed = PageGet4(first, 36);
  qint64 seen = 0;
  while (trunk != 0) {
    const QByteArray page = pages.Read(trunk);
    Add(Mapped(trunk, PageKind::FreeTrunk));
    ++seen;
    // A trunk page holds the next trunk at byte 0, its number of leaves at byte 4 and the leaf
    // numbers from byte 8, so the third leaf is read at 8 + 4 * 2 = 16.
    const quint32 leaves = PageGet4(page, 4);
    for (quint32 i = 0; i < leaves; ++i) {
      Add(Mapped(PageGet4(page, 8 + 4 * int(i)), PageKind::FreeLeaf));
      ++seen;
    }
    trunk = PageGet4(page, 0);
  }
  // Trunks count as free pages too: one trunk with three leaves must match a header count of 4.
  if (seen != listed) throw std::runtime_error("the free list holds other than its count");
  std::sort(m_pages.begin(), m_pages.end(),
            [](const MappedPage& a, const MappedPage& b) { return a.number < b.number; });
}

void BookPageMap::Add(MappedPage page) {
  if (page.number < 1 || m_pages.size() > kMostPages) throw std::runtime_error("a page out of the book");
  m_pages.append(std::move(page));
}

void BookPageMap::WalkTree(const CipherPages& pages, const QString& owner, qint64 number, int level) {
  const QByteArray page = pages.Read(number);
  const int header = number == 1 ? 100 : 0;
  MappedPage mapped = Mapped(number, PageKind::TableLeaf, owner, level);
  mapped.header = header;
  const int type = static_cast<unsigned char>(page[header]);
  switch (type) {
    case 5:
      mapped.kind = PageKind::TableInterior;
      break;
    case 13:
      mapped.kind = PageKind::TableLeaf;
      break;
    case 2:
      mapped.kind = PageKind::IndexInterior;
      break;
    case 10:
      mapped.kind = PageKind::IndexLeaf;
      break;
    default:
      throw std::runtime_error("page " + std::to_string(number) + " is no b-tree page");
  }
  const bool interior = type == 5 || type == 2;
  const int cells = PageGet2(page, header + 3);
  // An interior header is four bytes longer, for its right-most child. On page 1 a leaf with 3
  // cells has its pointers from 108 up to 114.
  const int pointers = header + (interior ? 12 : 8);
  mapped.pointersEnd = pointers + 2 * cells;
  // Two bytes cannot express 65536, so the format stores it as 0.
  mapped.contentStart = PageGet2(page, header + 5) == 0 ? 65536 : PageGet2(page, header + 5);
  QVector<qint64> children;
  QVector<QPair<qint64, qint64>> overflows;  // first page, bytes beyond the cell
  for (int i = 0; i < cells; ++i) {
    PageCell cell;
    // Cell offsets count from the start of the page, on page 1 too, so the header offset is not
    // added.
    cell.offset = PageGet2(page, pointers + 2 * i);
    int at = cell.offset;
    if (interior) {
      children.append(PageGet4(page, at));
      at += 4;
    }
    // A table interior cell holds a child number and a rowid but no payload. The other kinds begin
    // their payload part with its length, and a table leaf puts the rowid between the length and
    // the data.
    if (type == 5) {
      GetVarint(page, at);  // the rowid
    } else {
      const qint64 payload = GetVarint(page, at);
      if (type == 13) GetVarint(page, at);  // the rowid
      const int local = LocalPayload(payload, type == 13, pages.UsableSize());
      at += local;
      if (local < payload) {
        cell.overflowAt = at;
        overflows.append({PageGet4(page, at), payload - local});
        at += 4;
      }
    }
    cell.size = at - cell.offset;
    mapped.cells.append(cell);
  }
  // The right-most child stands in the header and not in a cell, so an interior page with n cells
  // has n + 1 children.
  if (interior) children.append(PageGet4(page, header + 8));
  Add(std::move(mapped));
  for (const auto& [first, bytes] : overflows) WalkOverflow(pages, owner, first, bytes, level);
  for (const qint64 child : children) WalkTree(pages, owner, child, level + 1);
}

void BookPageMap::WalkOverflow(const CipherPages& pages, const QString& owner, qint64 first, qint64 bytes,
                               int level) {
  qint64 number = first;
  // Each overflow page spends 4 bytes on the number of the next one. With 4048 usable bytes, 8088
  // bytes left take two turns of 4044.
  for (qint64 left = bytes; left > 0; left -= pages.UsableSize() - 4) {
    if (number == 0) throw std::runtime_error("an overflow chain ends early");
    Add(Mapped(number, PageKind::Overflow, owner, level));
    number = PageGet4(pages.Read(number), 0);
  }
}

int BookPageMap::Depth(const QString& owner) const {
  // Levels start at 0, so the deepest level plus one is the depth; an owner without pages gives 0.
  int depth = 0;
  for (const MappedPage& p : m_pages) {
    if (p.owner == owner && p.kind != PageKind::Overflow) depth = std::max(depth, p.level + 1);
  }
  return depth;
}

int BookPageMap::Count(PageKind kind) const {
  return int(
      std::count_if(m_pages.begin(), m_pages.end(), [kind](const MappedPage& p) { return p.kind == kind; }));
}

}  // namespace testsupport
