/*
 * Checks b-trees by recursive descent. Walk loads a page through Load, which marks it before
 * reading, checks its cells against the bounds handed down, and returns the depth of the leaves so
 * that siblings can be compared. Split does the same for a single interior page but lists the
 * parts below it instead of descending, so that they can be walked separately. Emit and Overflow
 * gather the records, and WalkFreeList marks the unused pages. Marks stay set after a failure, so
 * a subtree that failed cannot be walked again with the same PageMarks.
 */
#include "platform/db/TreeWalk.h"

#include <bit>
#include <cstring>

#include "platform/db/CipherPageReader.h"

namespace plat::db {
namespace {

// Deeper than this no tree of a file of 2^32 pages can be.
constexpr int kDeepest = 40;

// The bounds of a table's child left of `cell` (of the right-most child
// without one): above the key before it, up to its cell's key, within the
// parent's own. False when the cell's key lies outside them.
bool BoundChild(const RowidBounds& parent, const BtreeCell* cell, RowidBounds& child) {
  // The upper bound goes back to the parent's first, as `child` still carries the one of the
  // sibling before: after a cell with key 10, a next key of 20 would otherwise be refused.
  child.hasHigh = parent.hasHigh;
  child.high = parent.high;
  if (cell == nullptr) return true;
  if (!child.Holds(cell->rowid)) return false;
  child.hasHigh = true;
  child.high = cell->rowid;
  return true;
}

QString ChildZeroLine(quint32 page) {
  return QStringLiteral("page %1 leads to page 0 (an empty table's root taken for an interior page)")
      .arg(page);
}

}  // namespace

// Pages count from 1 and bit 0 stays unused, hence the extra word: page 64 of a file of 64 pages
// is bit 0 of word 1.
PageMarks::PageMarks(quint32 pages) : m_pages(pages), m_bits(new std::atomic<quint64>[pages / 64 + 1]) {
  for (quint32 i = 0; i <= pages / 64; ++i) m_bits[i].store(0, std::memory_order_relaxed);
}

// fetch_or returns the word as it was before, so of two walkers that reach a page at once exactly
// one gets true. Page 130 is bit 2 of word 2.
bool PageMarks::Mark(quint32 page) {
  if (page < 1 || page > m_pages) return false;
  const quint64 bit = 1ULL << (page % 64);
  return (m_bits[page / 64].fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
}

// Page 0 is never marked, so the count can equal the number of pages only when each has its bit.
// It tells something only once the walkers are done.
bool PageMarks::AllMarked() const {
  quint32 marked = 0;
  for (quint32 i = 0; i <= m_pages / 64; ++i)
    marked += quint32(std::popcount(m_bits[i].load(std::memory_order_relaxed)));
  return marked == m_pages;
}

TreeWalker::TreeWalker(CipherPageReader& reader, PageMarks& marks, int pageSize, int usable)
    : m_reader(reader),
      m_marks(marks),
      m_pageSize(pageSize),
      m_usable(usable),
      m_pages(size_t(kDeepest + 1)),
      m_trees(size_t(kDeepest + 1)),
      m_overflowPage(size_t(pageSize)) {}

// A page on a loop of pointers is refused at its second visit, before it is read. Each depth has a
// buffer of its own, because the loop over a parent's cells goes on after its child was loaded.
const unsigned char* TreeWalker::Load(quint32 page, int depth) {
  if (depth > kDeepest || !m_marks.Mark(page)) return nullptr;
  std::vector<unsigned char>& buffer = m_pages[size_t(depth)];
  buffer.resize(size_t(m_pageSize));
  return m_reader.Read(page, buffer.data()) ? buffer.data() : nullptr;
}

// Each overflow page gives its first 4 bytes to the number of the next one. With 4096 usable
// bytes, a rest of 5000 takes 2 pages: 4092 bytes, then 908. A link of 0 before the last page, or
// another link on it, fails the chain.
bool TreeWalker::Overflow(const BtreeCell& cell, bool keep, std::vector<unsigned char>& record) {
  const qint64 rest = cell.payload - cell.localBytes;
  const int perPage = m_usable - 4;
  qint64 pagesLeft = (rest + perPage - 1) / perPage;
  if (pagesLeft > m_marks.Pages()) return false;
  if (keep) record.assign(cell.local, cell.local + cell.localBytes);
  qint64 left = rest;
  for (quint32 page = cell.overflow; pagesLeft > 0; --pagesLeft) {
    if (!m_marks.Mark(page) || !m_reader.Read(page, m_overflowPage.data())) return false;
    const int take = int(std::min<qint64>(left, perPage));
    if (keep) record.insert(record.end(), m_overflowPage.data() + 4, m_overflowPage.data() + 4 + take);
    left -= take;
    page = Read4(m_overflowPage.data());
    // The chain ends where the record does.
    if ((pagesLeft == 1) != (page == 0)) return false;
  }
  return true;
}

// The chain is followed even when no record is wanted, as its pages must be marked too. The bytes
// handed to the visitor lie in a buffer that later cells or pages overwrite, so a visitor must
// copy what it keeps.
bool TreeWalker::Emit(bool table, const BtreeCell& cell, TreeVisitor* visitor, bool keep) {
  if (cell.overflow == 0) {
    if (cell.localBytes != cell.payload) return false;
    return !keep || visitor->Entry(table ? cell.rowid : 0, cell.local, cell.payload);
  }
  if (!Overflow(cell, keep, m_record)) return false;
  return !keep || visitor->Entry(table ? cell.rowid : 0, m_record.data(), qint64(m_record.size()));
}

int TreeWalker::Walk(bool index, quint32 page, int depth, const RowidBounds& bounds, TreeVisitor* visitor) {
  const unsigned char* data = Load(page, depth);
  if (data == nullptr) return -1;
  BtreePage& tree = m_trees[size_t(depth)];
  if (data == nullptr || !tree.Read(data, page, m_usable) || tree.Table() == index) return -1;
  const int cells = tree.Cells();
  const bool keep = visitor != nullptr && visitor->WantsRecords();
  if (tree.Leaf()) {
    // The lower bound moves up with each row, so a rowid equal to the one before fails as well as
    // a smaller one.
    RowidBounds left = bounds;
    for (int i = 0; i < cells; ++i) {
      const BtreeCell& cell = tree.Cell(i);
      if (!index) {
        // Rowids ascend, within what the parents allow: the engine's check
        // of a leaf does not see it, and writes no other leaf.
        if (!left.Holds(cell.rowid)) {
          m_damage = QStringLiteral("rowid %1 out of order in page %2").arg(cell.rowid).arg(page);
          return -1;
        }
        left.hasLow = true;
        left.low = cell.rowid;
      }
      if (!Emit(!index, cell, visitor, keep)) return -1;
    }
    return depth;
  }
  // The engine leaves no interior page without a cell but the first (whose
  // child may not fit beside the file's header).
  if (cells == 0 && page != 1) return -1;
  // -1 until the first child has returned; from then on each child must reach the same depth.
  int leaves = -1;
  // In a table, keys 10 and 20 in a root without bounds give its three children: up to 10, above
  // 10 up to 20, and above 20.
  RowidBounds child = bounds;
  for (int i = 0; i <= cells; ++i) {
    const bool right = i == cells;
    const BtreeCell cell = right ? BtreeCell{} : tree.Cell(i);
    if (!index && !BoundChild(bounds, right ? nullptr : &cell, child)) return -1;
    const quint32 next = right ? tree.RightChild() : cell.child;
    if (next == 0) {
      m_damage = ChildZeroLine(page);
      return -1;
    }
    const int reached = Walk(index, next, depth + 1, child, visitor);
    if (reached < 0 || (leaves >= 0 && reached != leaves)) return -1;
    leaves = reached;
    if (right) break;
    if (index) {
      // An index's interior cell holds an entry of its own, after those of
      // the subtree left of it.
      if (!Emit(false, cell, visitor, keep)) return -1;
    } else {
      child.hasLow = true;
      child.low = cell.rowid;
    }
  }
  return leaves;
}

// On false, `pieces` may already hold some parts of the page, which the caller must not take for
// the whole.
bool TreeWalker::Split(bool index, quint32 page, int depth, const RowidBounds& bounds,
                       std::vector<TreePiece>& pieces, bool& leaf) {
  std::vector<unsigned char>& buffer = m_pages[0];
  buffer.resize(size_t(m_pageSize));
  if (depth > kDeepest || !m_reader.Read(page, buffer.data())) return false;
  BtreePage tree;
  if (!tree.Read(buffer.data(), page, m_usable) || tree.Table() == index) return false;
  leaf = tree.Leaf();
  // Left unmarked: Load would refuse the leaf in the later Walk if it were marked here.
  if (leaf) return true;
  const int cells = tree.Cells();
  if ((cells == 0 && page != 1) || !m_marks.Mark(page)) return false;
  RowidBounds child = bounds;
  for (int i = 0; i <= cells; ++i) {
    const bool right = i == cells;
    const BtreeCell cell = right ? BtreeCell{} : tree.Cell(i);
    if (!index && !BoundChild(bounds, right ? nullptr : &cell, child)) return false;
    TreePiece sub;
    sub.page = right ? tree.RightChild() : cell.child;
    // No page 0 (a piece without a page is an index's own entry).
    if (sub.page == 0) {
      m_damage = ChildZeroLine(page);
      return false;
    }
    sub.depth = depth + 1;
    sub.bounds = child;
    pieces.push_back(std::move(sub));
    if (right) break;
    // An index page with cells a and b yields child a, entry a, child b, entry b, right-most
    // child. The record is copied, since the page's buffer is used again.
    if (index) {
      TreePiece entry;
      entry.depth = depth;
      if (cell.overflow == 0) {
        if (cell.localBytes != cell.payload) return false;
        entry.record.assign(cell.local, cell.local + cell.localBytes);
      } else if (!Overflow(cell, true, entry.record)) {
        return false;
      }
      pieces.push_back(std::move(entry));
    } else {
      child.hasLow = true;
      child.low = cell.rowid;
    }
  }
  return true;
}

bool TreeWalker::WalkFreeList(quint32 trunk, quint32 count) {
  quint64 found = 0;
  std::vector<unsigned char>& buffer = m_pages[0];
  buffer.resize(size_t(m_pageSize));
  // A trunk page starts with two 4-byte numbers, the next trunk and its count of leaves; 4096
  // usable bytes leave room for 1022 leaves. The limit keeps the reads below inside the page.
  const quint32 mostLeaves = quint32(m_usable / 4 - 2);
  while (trunk != 0) {
    // The trunk itself counts as a free page. Leaves are marked but not read, as only their
    // numbers matter.
    if (++found > count || !m_marks.Mark(trunk) || !m_reader.Read(trunk, buffer.data())) return false;
    const quint32 leaves = Read4(buffer.data() + 4);
    if (leaves > mostLeaves) return false;
    found += leaves;
    if (found > count) return false;
    for (quint32 i = 0; i < leaves; ++i) {
      if (!m_marks.Mark(Read4(buffer.data() + 8 + 4 * i))) return false;
    }
    trunk = Read4(buffer.data());
  }
  return found == count;
}

}  // namespace plat::db
