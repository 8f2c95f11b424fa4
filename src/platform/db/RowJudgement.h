#pragma once
// Which side is stale at one row where indexes differ from their table. A
// write the disk lost leaves pages of one save as they were before it: the
// table's page and an index's page may go together. So one index differing
// from the table about a thing (the row being there, or a column's value)
// shows that index stale only where at least two other indexes that hold
// the thing agree with the table (a stale table page would need both stale
// with it); with fewer, a stale table page and a stale page of the agreeing
// index leave the same picture, and the row is in doubt. Two or more indexes
// differing from the table about the same thing show the table stale at the
// row (refused either way: nothing is rebuilt over it). A row an index does
// not list is in doubt where no index that lists it covers a column that
// index covers: a change of the column the table's page lost would show
// nowhere.
#include <QVector>
#include <map>
#include <vector>

namespace plat::db {

// How one index differs from its table at one row.
struct RowMark {
  // The table holds the row, the index does not list it.
  static constexpr qint32 kUnlisted = -1;
  // The index lists a row the table does not reach.
  static constexpr qint32 kMissing = -2;

  qint64 rowid = 0;
  qint32 index = 0;  // the index's place among the table's indexes
  // kUnlisted, kMissing, or the set (RowJudgement::ColumnSet) of the
  // columns whose values differ.
  qint32 columns = kUnlisted;
};

enum class RowVerdict { IndexStale, TableStale, InDoubt };

class RowJudgement {
 public:
  // covers[i][c]: the table's index i covers its column c.
  explicit RowJudgement(std::vector<std::vector<bool>> covers);

  // The id of a set of differing columns (positions among the table's columns).
  qint32 ColumnSet(const QVector<int>& columns);

  // The marks of one row (at least one, ordered by index; an index may be
  // marked more than once where it lists the row twice).
  RowVerdict Judge(const RowMark* begin, const RowMark* end) const;

 private:
  std::vector<std::vector<bool>> m_covers;
  std::vector<bool> m_alone;  // the index covers a column no other index covers
  std::vector<QVector<int>> m_sets;
  std::map<QVector<int>, qint32> m_setIds;
};

}  // namespace plat::db
