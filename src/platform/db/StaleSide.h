#pragma once
// Which side of a disagreement between a table and its indexes is stale. The
// entries of the disagreeing indexes are looked up in the table by rowid and
// the table's rows matched against the rowids each index lists: rows an index
// lists that the table no longer reaches, and rows the table holds otherwise
// than the index lists them or holds unlisted. A lost write of one index's
// page makes that index alone differ while the others agree with the table;
// where more than one index differs from the table at one row (or the
// table's only index lists rows it does not reach), the table is the stale
// side, and what differs is noted as rows lost and rows changed
// (IndexAgreement::lost, IndexAgreement::changed). Memory: the rowids one
// index lists, and the rows that differ (at most kChangedRowsKept a table).
#include <QVector>
#include <cstddef>

namespace plat::db {

struct IndexAgreement;
struct IndexPlan;
struct TableWork;
class IndexReads;

// At most this many rows where a table and its indexes differ are kept per
// table (a stale page holds some hundred rows).
inline constexpr size_t kChangedRowsKept = 20000;

class StaleSide {
 public:
  explicit StaleSide(IndexReads& reads) : m_reads(reads) {}

  // The table of `work`, read, and those of its indexes that disagree with it.
  void Find(const TableWork& work, const QVector<const IndexPlan*>& disagreeing, IndexAgreement& into);

 private:
  IndexReads& m_reads;
};

}  // namespace plat::db
