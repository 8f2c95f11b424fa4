/*
 * Damages one spot of a page in place, chosen by a PageChange and a random generator, and returns
 * a text saying what was changed. ChangeApplies decides from the mapped page whether the spot
 * exists; ApplyChange asks it first, so its cases can index cells without checking again. Cases
 * that set a number gather candidate values, let Other drop the present one and write the drawn
 * one, often through ChangeNumber. Offsets come from the MappedPage, so it must describe the very
 * bytes in the buffer. The order of the draws decides what a seed produces, so reordering them
 * changes which damage a known seed gives.
 */
#include "support/PageDamage.h"

#include <QVector>
#include <iterator>
#include <stdexcept>

namespace testsupport {
namespace {

bool Interior(const MappedPage& page) {
  return page.kind == PageKind::TableInterior || page.kind == PageKind::IndexInterior;
}
bool BTree(const MappedPage& page) {
  return page.kind == PageKind::TableInterior || page.kind == PageKind::TableLeaf ||
         page.kind == PageKind::IndexInterior || page.kind == PageKind::IndexLeaf;
}

// Gives a number from 0 to below - 1. For a range of one or none it answers 0 without advancing
// the generator, so a caller with an empty list gets index 0 and must have ruled that out itself.
int Draw(std::mt19937& random, int below) {
  return below <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, below - 1)(random));
}

// One of the values, the old one left out (`old` stands when all are it).
template <typename T>
T Other(std::mt19937& random, T old, QVector<T> choices) {
  // Every copy of the old value goes, so the result differs from it. Duplicates among the rest
  // stay and weigh more: {0, 1, 1, 5} with old 0 gives 1 two times in three.
  choices.removeAll(old);
  if (choices.isEmpty()) throw std::logic_error("no other value to change to");
  return choices[Draw(random, int(choices.size()))];
}

// Where a tree or a list may be led instead: nowhere, the first page, the
// page itself, a page of the book, one past its end, a number far beyond it,
// or `sibling` (another number of the same field kind on the page).
quint32 OtherPage(std::mt19937& random, quint32 old, qint64 self, qint64 pageCount, quint32 sibling) {
  // 0 and 1 are both listed, so a candidate is left whatever `old` is. The braces are evaluated
  // left to right, which fixes the order of the two draws. With pageCount 10 the drawn numbers lie
  // in 1 to 10 and in 11 to 60.
  return Other<quint32>(
      random, old,
      {0u, 1u, quint32(self), quint32(1 + Draw(random, int(pageCount))), quint32(pageCount + 1),
       quint32(pageCount + 1 + Draw(random, 50)), 0xffffffffu, sibling});
}

QString Hex(quint64 value) { return QStringLiteral("0x%1").arg(value, 0, 16); }

// Overwrites a 4-byte or 2-byte number and describes the change; a `bytes` other than 4 is handled
// as 2. The old value is read before the write because the text needs it. The text shows `value`
// as passed, so for 2 bytes the caller keeps it within 0xffff.
QString ChangeNumber(QByteArray& plain, int at, int bytes, quint32 value, const QString& field) {
  const quint32 old = bytes == 4 ? PageGet4(plain, at) : quint32(PageGet2(plain, at));
  if (bytes == 4) {
    PagePut4(plain, at, value);
  } else {
    PagePut2(plain, at, int(value));
  }
  return QStringLiteral("%1 (byte %2) %3 -> %4").arg(field).arg(at).arg(Hex(old), Hex(value));
}

}  // namespace

const char* PageChangeName(PageChange change) {
  switch (change) {
    case PageChange::CellByte:
      return "a byte of a cell";
    case PageChange::CellPointer:
      return "a cell pointer";
    case PageChange::CellOrder:
      return "the order of two cells";
    case PageChange::CellCount:
      return "the cell count";
    case PageChange::FreeblockPointer:
      return "the free block pointer";
    case PageChange::FreeblockGap:
      return "two free blocks a few bytes apart";
    case PageChange::FragmentCount:
      return "the fragment count";
    case PageChange::ContentStart:
      return "the start of the cell content";
    case PageChange::PageType:
      return "the page type";
    case PageChange::ChildPointer:
      return "a child pointer";
    case PageChange::OverflowPointer:
      return "an overflow pointer";
    case PageChange::OverflowByte:
      return "a byte of an overflow page";
    case PageChange::TrunkNext:
      return "a trunk's next trunk";
    case PageChange::TrunkCount:
      return "a trunk's count of leaves";
    case PageChange::TrunkLeaf:
      return "a leaf a trunk lists";
    case PageChange::FreeListFirst:
      return "the header's first trunk";
    case PageChange::FreeListCount:
      return "the header's count of free pages";
    case PageChange::PageCount:
      return "the header's count of pages";
    case PageChange::HeaderField:
      return "another field of the header";
  }
  return "?";
}

// ApplyChange's indexing rests on these conditions: one cell to change a cell, two to swap, 12
// unused bytes to hold the new free blocks. Loosening one would let a case index an empty list or
// write over the pointer array.
bool ChangeApplies(PageChange change, const MappedPage& page) {
  switch (change) {
    case PageChange::CellByte:
    case PageChange::CellPointer:
      return BTree(page) && !page.cells.isEmpty();
    case PageChange::CellOrder:
      return BTree(page) && page.cells.size() >= 2;
    case PageChange::CellCount:
    case PageChange::FreeblockPointer:
    case PageChange::FragmentCount:
    case PageChange::ContentStart:
    case PageChange::PageType:
      return BTree(page);
    case PageChange::ChildPointer:
      // An interior page without cells passes too, since its right child sits in the page header.
      return Interior(page);
    case PageChange::FreeblockGap:
      return BTree(page) && page.contentStart - page.pointersEnd >= 12;
    case PageChange::OverflowPointer:
      // The next pointer is the first four bytes of an overflow page, so there is a field to
      // change even where the chain ends.
      if (page.kind == PageKind::Overflow) return true;
      for (const PageCell& cell : page.cells) {
        if (cell.overflowAt >= 0) return true;
      }
      return false;
    case PageChange::OverflowByte:
      return page.kind == PageKind::Overflow;
    case PageChange::TrunkNext:
    case PageChange::TrunkCount:
      return page.kind == PageKind::FreeTrunk;
    case PageChange::TrunkLeaf:
      // A trunk that lists no leaves passes as well; ApplyChange then changes its count instead of
      // an entry.
      return page.kind == PageKind::FreeTrunk;
    case PageChange::FreeListFirst:
    case PageChange::FreeListCount:
    case PageChange::PageCount:
    case PageChange::HeaderField:
      return page.number == 1;
  }
  return false;
}

QString ApplyChange(PageChange change, const MappedPage& page, int usableSize, qint64 pageCount,
                    QByteArray& plain, std::mt19937& random) {
  // Comes before the first draw and the first write, so a refused change leaves the page and the
  // generator as they were.
  if (!ChangeApplies(change, page)) throw std::logic_error("the change does not apply to the page");
  const int h = page.header;
  const int cellCount = int(page.cells.size());
  // The pointer array follows the b-tree header, which is 4 bytes longer on an interior page
  // because of the right child at h + 8. With h = 0, the pointer of cell 3 is at 8 + 6 = 14 on a
  // leaf and at 12 + 6 = 18 on an interior page.
  const int pointers = h + (Interior(page) ? 12 : 8);
  // Both draws happen for every kind of change, used or not, so moving them into the cases would
  // alter what a seed gives. Without cells anyCell is 0 and no valid index; the cases that use it
  // either need a cell or test cellCount.
  const int anyCell = Draw(random, cellCount);
  const int otherOffset = cellCount > 0 ? page.cells[Draw(random, cellCount)].offset : h + 8;
  switch (change) {
    case PageChange::CellByte: {
      const PageCell& cell = page.cells[anyCell];
      const int at = cell.offset + Draw(random, cell.size);
      // The mask runs from 1 to 255 and is never 0, so the XOR is sure to change the byte: 0x41
      // with mask 0x01 becomes 0x40.
      const auto mask = char(1 + Draw(random, 255));
      const auto old = static_cast<unsigned char>(plain[at]);
      plain[at] = char(plain[at] ^ mask);
      return QStringLiteral("cell %1 byte %2 %3 -> %4")
          .arg(anyCell)
          .arg(at)
          .arg(Hex(old), Hex(static_cast<unsigned char>(plain[at])));
    }
    case PageChange::CellPointer: {
      const int at = pointers + 2 * anyCell;
      const auto old = quint32(PageGet2(plain, at));
      const quint32 value =
          Other<quint32>(random, old,
                         {old + 1, old - 1, quint32(otherOffset), 0u, quint32(Draw(random, usableSize)),
                          quint32(usableSize - 2), quint32(usableSize + 10), quint32(pointers)});
      // The mask keeps the text and the two stored bytes in step: for an old pointer of 0, old - 1
      // wraps to 0xffffffff and is written as 0xffff.
      return ChangeNumber(plain, at, 2, value & 0xffff, QStringLiteral("cell %1 pointer").arg(anyCell));
    }
    case PageChange::CellOrder: {
      // Neighbours, most often: the nearer the two, the fewer keys a check
      // has to compare to find them out of order.
      const int first = Draw(random, cellCount - 1);
      // `first` is at most cellCount - 2, so a later cell exists. With 5 cells and first 2, the
      // wider draw is Draw(2) and gives cell 3 or 4.
      const int second = Draw(random, 2) == 0 ? first + 1 : first + 1 + Draw(random, cellCount - 1 - first);
      const int a = PageGet2(plain, pointers + 2 * first);
      PagePut2(plain, pointers + 2 * first, PageGet2(plain, pointers + 2 * second));
      PagePut2(plain, pointers + 2 * second, a);
      return QStringLiteral("cells %1 and %2 swapped in the pointer array").arg(first).arg(second);
    }
    case PageChange::CellCount: {
      // Taken from the map, not from the header bytes. At 0 the candidate old - 1 would wrap
      // around, so 2 stands in for it.
      const auto old = quint32(cellCount);
      return ChangeNumber(
          plain, h + 3, 2,
          Other<quint32>(random, old,
                         {0u, old + 1, old > 0 ? old - 1 : 2u, old + 2 + quint32(Draw(random, 40)), 0xffffu}),
          QStringLiteral("cell count"));
    }
    case PageChange::FreeblockPointer: {
      const auto old = quint32(PageGet2(plain, h + 1));
      // A free block starts with 4 bytes, its next pointer and its size: usableSize - 4 just has
      // room for them, usableSize - 1 does not. 1 and 0 are both listed, so a candidate is left.
      return ChangeNumber(plain, h + 1, 2,
                          Other<quint32>(random, old,
                                         {quint32(Draw(random, usableSize)), quint32(otherOffset),
                                          quint32(usableSize - 4), quint32(usableSize - 1), 1u, 0u}),
                          QStringLiteral("first free block"));
    }
    case PageChange::FreeblockGap: {
      // The last 12 bytes before the cell content become two free blocks
      // with a gap of 1 to 3 bytes, ahead of the page's own free blocks.
      const int gap = 1 + Draw(random, 3);
      // With contentStart 500 and gap 2, the first block is at 488 with 4 bytes and the second at
      // 494 with 6, ending at 500. The second has 5 to 7 bytes, enough for its own 4-byte head.
      const int first = page.contentStart - 12;
      const int second = first + 4 + gap;
      const auto fragments = static_cast<unsigned char>(plain[h + 7]);
      PagePut2(plain, first, second);
      PagePut2(plain, first + 2, 4);
      // The old list head moves into the second block here, before h + 1 is overwritten below; the
      // other way round the page's own free blocks would be lost from the chain.
      PagePut2(plain, second, PageGet2(plain, h + 1));
      PagePut2(plain, second + 2, 12 - 4 - gap);
      PagePut2(plain, h + 1, first);
      // The content area now starts at the first new block, so both blocks lie inside it, and the
      // gap is added to the fragment count so that the page's free space still adds up.
      PagePut2(plain, h + 5, first);
      plain[h + 7] = char(fragments + gap);
      return QStringLiteral("free blocks at %1 (4 bytes) and %2 (%3 bytes), %4 bytes apart")
          .arg(first)
          .arg(second)
          .arg(12 - 4 - gap)
          .arg(gap);
    }
    case PageChange::FragmentCount: {
      const auto old = static_cast<unsigned char>(plain[h + 7]);
      const auto value =
          static_cast<unsigned char>(Other<int>(random, old, {1 + Draw(random, 60), 61, 255, 0}));
      plain[h + 7] = char(value);
      return QStringLiteral("fragment count (byte %1) %2 -> %3").arg(h + 7).arg(old).arg(value);
    }
    case PageChange::ContentStart: {
      const auto old = quint32(PageGet2(plain, h + 5));
      // `pointers` as the start makes the content area cover the pointer array itself. The test
      // for old > 8 keeps old - 8 from wrapping below zero.
      return ChangeNumber(plain, h + 5, 2,
                          Other<quint32>(random, old,
                                         {old + 1 + quint32(Draw(random, 64)), old > 8 ? old - 8 : 0u,
                                          quint32(pointers), 0u, quint32(usableSize - 1)}),
                          QStringLiteral("cell content start"));
    }
    case PageChange::PageType: {
      const auto old = static_cast<unsigned char>(plain[h]);
      const auto value = static_cast<unsigned char>(Other<int>(random, old, {2, 5, 10, 13, 0, 1, 255}));
      plain[h] = char(value);
      return QStringLiteral("page type (byte %1) %2 -> %3").arg(h).arg(old).arg(value);
    }
    case PageChange::ChildPointer: {
      // One value more than there are cells: the last stands for the right child. With 3 cells, 0
      // to 2 pick a cell, whose child number is its first four bytes, and 3 picks h + 8; with
      // none, the right child is the one choice.
      const int which = Draw(random, cellCount + 1);
      const int at = which == cellCount ? h + 8 : page.cells[which].offset;
      const quint32 old = PageGet4(plain, at);
      // Another child of the page: two cells then lead to one page.
      const quint32 sibling = PageGet4(plain, cellCount > 0 ? page.cells[anyCell].offset : h + 8);
      return ChangeNumber(
          plain, at, 4, OtherPage(random, old, page.number, pageCount, sibling),
          which == cellCount ? QStringLiteral("right child") : QStringLiteral("cell %1 child").arg(which));
    }
    case PageChange::OverflowPointer: {
      int at = 0;
      QString field = QStringLiteral("next overflow page");
      if (page.kind != PageKind::Overflow) {
        QVector<int> overflowing;
        for (int i = 0; i < cellCount; ++i) {
          if (page.cells[i].overflowAt >= 0) overflowing.append(i);
        }
        // ChangeApplies has found an overflowing cell on a page that is not an overflow page, so
        // the list is not empty here.
        const int cell = overflowing[Draw(random, int(overflowing.size()))];
        at = page.cells[cell].overflowAt;
        field = QStringLiteral("cell %1 first overflow page").arg(cell);
      }
      const quint32 old = PageGet4(plain, at);
      return ChangeNumber(plain, at, 4, OtherPage(random, old, page.number, pageCount, old + 1), field);
    }
    case PageChange::OverflowByte: {
      // Skips the next pointer in bytes 0 to 3 and stops at usableSize - 1, so the chain stays
      // whole and the reserved bytes at the page's end are not touched.
      const int at = 4 + Draw(random, usableSize - 4);
      const auto mask = char(1 + Draw(random, 255));
      plain[at] = char(plain[at] ^ mask);
      return QStringLiteral("overflow payload byte %1 ^ %2")
          .arg(at)
          .arg(Hex(static_cast<unsigned char>(mask)));
    }
    case PageChange::TrunkNext: {
      const quint32 old = PageGet4(plain, 0);
      // The sibling is the first leaf entry, at byte 8, so the trunk chain may be led to a page
      // that this trunk lists as a leaf.
      return ChangeNumber(plain, 0, 4, OtherPage(random, old, page.number, pageCount, PageGet4(plain, 8)),
                          QStringLiteral("next trunk"));
    }
    case PageChange::TrunkCount: {
      const quint32 old = PageGet4(plain, 4);
      // A trunk has 8 bytes of head and 4 for each leaf. With 4096 usable bytes, 1022 leaves fill
      // the page exactly (8 + 4 * 1022 = 4096), while 1024 would run past it.
      return ChangeNumber(plain, 4, 4,
                          Other<quint32>(random, old,
                                         {0u, old + 1, old > 0 ? old - 1 : 3u, quint32(usableSize / 4),
                                          quint32(usableSize / 4 - 2), 0xffffffffu}),
                          QStringLiteral("trunk's leaf count"));
    }
    case PageChange::TrunkLeaf: {
      const quint32 leaves = PageGet4(plain, 4);
      // With no entry to change, the count becomes 1, and the trunk then claims whatever number
      // stands in bytes 8 to 11 as a leaf.
      if (leaves == 0) return ChangeNumber(plain, 4, 4, 1, QStringLiteral("trunk's leaf count"));
      // Entries start at byte 8, so leaf 5 is at 28. When the first entry is drawn, the sibling
      // below equals old and is dropped.
      const int at = 8 + 4 * Draw(random, int(leaves));
      const quint32 old = PageGet4(plain, at);
      return ChangeNumber(plain, at, 4, OtherPage(random, old, page.number, pageCount, PageGet4(plain, 8)),
                          QStringLiteral("trunk's leaf"));
    }
    case PageChange::FreeListFirst: {
      const quint32 old = PageGet4(plain, 32);
      // The header lives on page 1, hence 1 as the page itself.
      return ChangeNumber(plain, 32, 4, OtherPage(random, old, 1, pageCount, old + 1),
                          QStringLiteral("header's first trunk"));
    }
    case PageChange::FreeListCount: {
      const quint32 old = PageGet4(plain, 36);
      return ChangeNumber(plain, 36, 4,
                          Other<quint32>(random, old,
                                         {0u, old + 1, old > 0 ? old - 1 : 2u,
                                          old + 2 + quint32(Draw(random, 20)), quint32(pageCount)}),
                          QStringLiteral("header's free page count"));
    }
    case PageChange::PageCount: {
      // Old is the count the header holds, not the pageCount passed in.
      const quint32 old = PageGet4(plain, 28);
      return ChangeNumber(plain, 28, 4,
                          Other<quint32>(random, old, {0u, old + 1, old - 1, old * 2, old / 2, 0xffffffffu}),
                          QStringLiteral("header's page count"));
    }
    case PageChange::HeaderField: {
      struct Field {
        int at;
        const char* name;
        QVector<int> values;
      };
      // Each list has three different values, so one is left after the old one is dropped. Bytes
      // 47, 55 and 59 are the low ends of 4-byte big-endian fields; the upper three bytes stay as
      // they are, and the text shows just the low one.
      const Field fields[] = {
          {18, "write version", {1, 3, 0}},
          {19, "read version", {1, 3, 0}},
          {20, "reserved bytes", {0, 32, 64}},
          {21, "largest payload fraction", {63, 65, 255}},
          {22, "smallest payload fraction", {0, 31, 33}},
          {23, "leaf payload fraction", {0, 31, 33}},
          {47, "schema format", {0, 5, 9}},
          {55, "largest root page (auto-vacuum)", {1, 3, 40}},
          {59, "text encoding", {2, 3, 9}},
      };
      const Field& field = fields[Draw(random, int(std::size(fields)))];
      const auto old = static_cast<unsigned char>(plain[field.at]);
      const auto value = static_cast<unsigned char>(Other<int>(random, old, field.values));
      plain[field.at] = char(value);
      return QStringLiteral("header's %1 (byte %2) %3 -> %4")
          .arg(QLatin1String(field.name))
          .arg(field.at)
          .arg(old)
          .arg(value);
    }
  }
  throw std::logic_error("an unknown change");
}

}  // namespace testsupport
