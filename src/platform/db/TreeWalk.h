#pragma once
// The walk of the b-trees of an encrypted file over its pages (one pass):
// each page is marked in a bitmap shared by the walkers of the file (a page
// reached twice is a fault), read and decrypted once (CipherPageReader), its
// layout checked (BtreePage); the rows of a table keep the order of their
// rowids, under the bounds their parents set; every leaf of a tree lies as
// deep; overflow chains are as long as their records; the free list holds
// as many pages as the file's header counts.
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/db/BtreePage.h"

namespace plat::db {

class CipherPageReader;

// One bit per page of the file, shared among its walkers.
class PageMarks {
 public:
  explicit PageMarks(quint32 pages);
  quint32 Pages() const { return m_pages; }
  // False when `page` lies outside the file or was marked before.
  bool Mark(quint32 page);
  bool AllMarked() const;

 private:
  quint32 m_pages;
  std::unique_ptr<std::atomic<quint64>[]> m_bits;
};

// The rowids a part of a table's tree may hold: above `lo`, up to `hi`.
struct RowidBounds {
  bool hasLow = false;
  qint64 low = 0;
  bool hasHigh = false;
  qint64 high = 0;
  bool Holds(qint64 rowid) const { return (!hasLow || rowid > low) && (!hasHigh || rowid <= high); }
};

// What a walk hands on: each row of a table (its rowid and record) or each
// entry of an index (its record), in the tree's order.
class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // False when the record is not wanted (the walk still reads its pages).
  virtual bool WantsRecords() const = 0;
  // False when the record does not hold what it must: the walk ends.
  virtual bool Entry(qint64 rowid, const unsigned char* record, qint64 size) = 0;
};

// A piece of a tree an interior page leads to: a child's subtree, or the
// entry one of its cells holds (an index).
struct TreePiece {
  quint32 page = 0;  // 0 for an entry
  int depth = 0;
  RowidBounds bounds;
  std::vector<unsigned char> record;  // an entry's
};

class TreeWalker {
 public:
  TreeWalker(CipherPageReader& reader, PageMarks& marks, int pageSize, int usable);

  // Walks the subtree at `page`, `depth` levels below its tree's root, of an
  // index or a table (its rows within `bounds`). The depth of its leaves,
  // or -1 when anything in it does not hold.
  int Walk(bool index, quint32 page, int depth, const RowidBounds& bounds, TreeVisitor* visitor);

  // Reads `page` of a tree and, when it is an interior page, takes it (it is
  // marked and checked) and appends its pieces in the tree's order to
  // `pieces`: false when it does not hold. A leaf is left for Walk (`leaf`).
  bool Split(bool index, quint32 page, int depth, const RowidBounds& bounds, std::vector<TreePiece>& pieces,
             bool& leaf);

  // The free list from its first trunk page: its pages marked, as many as
  // `count`.
  bool WalkFreeList(quint32 trunk, quint32 count);

  // What a walk that failed met that the engine never writes (a child
  // pointer to page 0), in the engine's manner; else empty.
  const QString& Damage() const { return m_damage; }

 private:
  const unsigned char* Load(quint32 page, int depth);
  // The record of a cell whose record continues on overflow pages: the
  // chain read and marked, the record gathered into `record` when `keep`.
  bool Overflow(const BtreeCell& cell, bool keep, std::vector<unsigned char>& record);
  // Hands the cell's record to `visitor` when it `keep`s records.
  bool Emit(bool table, const BtreeCell& cell, TreeVisitor* visitor, bool keep);

  CipherPageReader& m_reader;
  PageMarks& m_marks;
  int m_pageSize;
  int m_usable;
  std::vector<std::vector<unsigned char>> m_pages;  // one per level of the path walked
  std::vector<BtreePage> m_trees;                   // the same pages, read
  std::vector<unsigned char> m_overflowPage;
  std::vector<unsigned char> m_record;
  QString m_damage;
};

}  // namespace plat::db
