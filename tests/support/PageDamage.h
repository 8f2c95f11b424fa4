#pragma once
// Damage inside a page that still carries a valid checksum: one field of a
// decrypted page changed (a byte of a cell, a cell pointer, a count, a page
// number a tree or a list leads to), drawn from a seeded generator, so that
// a case that finds a fault can be named and run again.
#include <QByteArray>
#include <QString>
#include <random>

#include "support/BookPageMap.h"

namespace testsupport {

enum class PageChange {
  CellByte,          // a byte inside a cell
  CellPointer,       // an entry of the cell pointer array
  CellOrder,         // two entries of the cell pointer array swapped: each cell sound, their order not
  CellCount,         // the page header's count of cells
  FreeblockPointer,  // the page header's first free block
  FreeblockGap,      // two free blocks made 1 to 3 bytes apart (the engine merges closer ones), the fragments
                     // counted
  FragmentCount,     // the page header's count of fragmented bytes
  ContentStart,      // the page header's start of the cell content area
  PageType,          // the page header's kind of b-tree page
  ChildPointer,      // a child an interior page leads to (a cell's or the right-most)
  OverflowPointer,   // a cell's first overflow page, or an overflow page's next
  OverflowByte,      // a byte of an overflow page's payload
  TrunkNext,         // a free-list trunk's next trunk
  TrunkCount,        // a free-list trunk's count of leaves
  TrunkLeaf,         // a leaf a free-list trunk lists
  FreeListFirst,     // the file header's first free-list trunk
  FreeListCount,     // the file header's count of free pages
  PageCount,         // the file header's count of pages
  HeaderField,  // another field of the file header: reserve, payload fractions, format, auto-vacuum, encoding
};

const char* PageChangeName(PageChange change);

// Whether `change` applies to `page`: the field exists there (a cell to
// change, an overflowing cell, an interior page's children); the file
// header's fields apply to page 1.
bool ChangeApplies(PageChange change, const MappedPage& page);

// Changes the field in `plain` (the page decrypted, as CipherPages::Read
// gives it) to another value drawn from `random`: near the old value, zero,
// another field's value, a page of the book or one past its end. What was
// changed, as "cell 3 pointer 0x01a2 -> 0x0150"; the page differs from
// before. `pageCount` is the book's length in pages.
QString ApplyChange(PageChange change, const MappedPage& page, int usableSize, qint64 pageCount,
                    QByteArray& plain, std::mt19937& random);

}  // namespace testsupport
