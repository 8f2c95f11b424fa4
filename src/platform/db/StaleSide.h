#pragma once
// Which side of a disagreement between a table and its indexes is stale. The
// entries of the disagreeing indexes are looked up in the table by rowid and
// the table's rows matched against the rowids each index lists: every row
// where an index differs from the table is marked, whatever their number,
// and each such row judged on its own by what each of the table's indexes
// shows of it (RowJudgement.h): the table stale at the row (its rows lost or
// held otherwise than two or more indexes list them:
// IndexAgreement::lost, IndexAgreement::changed), one index stale there
// (damage a rebuild mends), or nothing to show which (IndexAgreement::
// doubtful). What the operator is told of the rows (their values on both
// sides) is read again for at most kChangedRowsKept rows of each kind a
// table. Memory: the rowids one index lists, and 16 bytes a differing row
// and index.
#include <QVector>
#include <cstddef>

namespace plat::db {

struct IndexAgreement;
struct IndexPlan;
struct TableWork;
class IndexReads;

// At most this many rows of each kind (lost, changed, in doubt) are kept to
// be told per table (a stale page holds some hundred rows); every row is
// judged.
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
