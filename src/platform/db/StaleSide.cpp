#include "platform/db/StaleSide.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/db/IndexAgreement.h"
#include "platform/db/IndexReads.h"
#include "platform/db/RowJudgement.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// The values of `columns` on the statement's row, from its column `first`
// on, where `into` holds none yet.
void Merge(QHash<QString, QVariant>& into, const QStringList& columns, sqlite3_stmt* stmt, int first) {
  for (int c = 0; c < columns.size(); ++c) {
    if (!into.contains(columns[c])) into.insert(columns[c], ColumnValue(stmt, first + c));
  }
}

// Which of the table's columns each of its indexes covers.
std::vector<std::vector<bool>> Covers(const TableWork& work) {
  std::vector<std::vector<bool>> covers;
  for (const IndexPlan& plan : work.plans) {
    std::vector<bool> covered(size_t(work.columns.size()), false);
    for (const int position : plan.positions) covered[size_t(position)] = true;
    covers.push_back(std::move(covered));
  }
  return covers;
}

// The rows of one verdict, in rowid order: every one counted, the first
// kChangedRowsKept kept to be told.
struct Judged {
  std::vector<qint64> kept;
  qint64 count = 0;

  void Add(qint64 rowid) {
    ++count;
    if (kept.size() < kChangedRowsKept) kept.push_back(rowid);
  }
  bool Complete() const { return qint64(kept.size()) == count; }
};

}  // namespace

void StaleSide::Find(const TableWork& work, const QVector<const IndexPlan*>& indexes, IndexAgreement& into) {
  const QString& table = work.table;
  const QStringList& columns = work.columns;
  sqlite3* db = m_reads.Db();
  RowJudgement judgement(Covers(work));
  std::vector<RowMark> marks;
  QSet<qint64> lacking;
  // Every column the table's indexes cover: what the operator is told of a
  // row (its kind, its code) may lie outside the index that lists it.
  UniqueStatement held =
      PrepareStatement(db, QStringLiteral("SELECT ") + ColumnList(columns) + QStringLiteral(" FROM main.") +
                               QuotedIdentifier(table) + QStringLiteral(" WHERE rowid=?1"));
  for (const IndexPlan* plan : indexes) {
    const qint32 place = qint32(plan - work.plans.data());
    const int count = int(plan->columns.size());
    std::vector<qint64> listed;
    if (plan->indexEntries > 0) listed.reserve(size_t(plan->indexEntries));
    UniqueStatement stmt = m_reads.IndexScan(table, *plan);
    qint64 entries = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      m_reads.Poll(++entries);
      const qint64 rowid = sqlite3_column_int64(stmt.get(), count);
      listed.push_back(rowid);
      if (!lacking.contains(rowid)) {
        sqlite3_reset(held.get());
        sqlite3_bind_int64(held.get(), 1, rowid);
        const int step = sqlite3_step(held.get());
        if (step == SQLITE_ROW) {
          QVector<int> differing;
          for (int c = 0; c < count; ++c) {
            if (AgreementValueHash(held.get(), plan->positions[c]) != AgreementValueHash(stmt.get(), c))
              differing << plan->positions[c];
          }
          if (!differing.isEmpty()) {
            std::sort(differing.begin(), differing.end());
            marks.push_back(RowMark{rowid, place, judgement.ColumnSet(differing)});
          }
          continue;
        }
        // A row whose page cannot be read is not known to be lost.
        if (!m_reads.Ended(step)) continue;
        lacking.insert(rowid);
      }
      marks.push_back(RowMark{rowid, place, RowMark::kMissing});
    }
    // The entries before a damaged page still count; which rows the rest
    // list is not known, so none is taken for missing from the index.
    if (!m_reads.Ended(rc)) continue;
    std::sort(listed.begin(), listed.end());
    // The table's rows in rowid order beside the rowids the index lists.
    UniqueStatement rows = PrepareStatement(db, QStringLiteral("SELECT rowid FROM main.") +
                                                    QuotedIdentifier(table) + QStringLiteral(" NOT INDEXED"));
    auto next = listed.cbegin();
    qint64 read = 0;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      m_reads.Poll(++read);
      const qint64 rowid = sqlite3_column_int64(rows.get(), 0);
      while (next != listed.cend() && *next < rowid) ++next;
      if (next != listed.cend() && *next == rowid) continue;
      marks.push_back(RowMark{rowid, place, RowMark::kUnlisted});
    }
    m_reads.Ended(rc);  // the rows before a damaged page still count
  }
  std::sort(marks.begin(), marks.end(), [](const RowMark& a, const RowMark& b) {
    return a.rowid != b.rowid ? a.rowid < b.rowid : a.index < b.index;
  });

  // Every row judged on its own.
  Judged lost, changed, doubtful;
  // Of the rows kept: the indexes whose entries of them tell what they list.
  std::map<qint32, QSet<qint64>> listedBy;
  for (auto first = marks.cbegin(); first != marks.cend();) {
    auto last = first;
    bool missing = false;
    while (last != marks.cend() && last->rowid == first->rowid) {
      missing = missing || last->columns == RowMark::kMissing;
      ++last;
    }
    const RowVerdict verdict = judgement.Judge(&*first, &*first + (last - first));
    Judged* kind = verdict == RowVerdict::TableStale ? (missing ? &lost : &changed)
                   : verdict == RowVerdict::InDoubt  ? &doubtful
                                                     : nullptr;
    if (kind) {
      const size_t before = kind->kept.size();
      kind->Add(first->rowid);
      if (kind->kept.size() > before) {
        for (auto mark = first; mark != last; ++mark) {
          if (mark->columns != RowMark::kUnlisted) listedBy[mark->index].insert(mark->rowid);
        }
      }
    }
    first = last;
  }
  if (lost.count == 0 && changed.count == 0 && doubtful.count == 0) return;

  // What the operator is told of the rows kept: what the table holds of
  // them, and what the indexes that differ there list.
  QHash<qint64, QHash<QString, QVariant>*> listedInto;
  QHash<qint64, QHash<QString, QVariant>*> heldInto;
  LostRows lostRows;
  lostRows.table = table;
  lostRows.complete = lost.Complete();
  for (const qint64 rowid : lost.kept) lostRows.rows << MissingRow{rowid, {}};
  for (MissingRow& row : lostRows.rows) listedInto.insert(row.rowid, &row.values);
  const auto rowsOf = [&](const Judged& judged) {
    ChangedRows rows;
    rows.table = table;
    rows.complete = judged.Complete();
    for (const qint64 rowid : judged.kept) rows.rows << ChangedRow{rowid, {}, {}};
    return rows;
  };
  ChangedRows changedRows = rowsOf(changed);
  ChangedRows doubtfulRows = rowsOf(doubtful);
  for (ChangedRows* rows : {&changedRows, &doubtfulRows}) {
    for (ChangedRow& row : rows->rows) {
      listedInto.insert(row.rowid, &row.listed);
      if (!lacking.contains(row.rowid)) heldInto.insert(row.rowid, &row.held);
    }
  }
  for (auto it = heldInto.cbegin(); it != heldInto.cend(); ++it) {
    sqlite3_reset(held.get());
    sqlite3_bind_int64(held.get(), 1, it.key());
    if (sqlite3_step(held.get()) == SQLITE_ROW) Merge(*it.value(), columns, held.get(), 0);
  }
  for (const auto& [place, wanted] : listedBy) {
    const IndexPlan& plan = work.plans[size_t(place)];
    const int count = int(plan.columns.size());
    UniqueStatement stmt = m_reads.IndexScan(table, plan);
    qint64 entries = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      m_reads.Poll(++entries);
      const qint64 rowid = sqlite3_column_int64(stmt.get(), count);
      if (wanted.contains(rowid)) Merge(*listedInto.value(rowid), plan.columns, stmt.get(), 0);
    }
    m_reads.Ended(rc);
  }
  if (!lostRows.rows.isEmpty()) into.lost << std::move(lostRows);
  if (!changedRows.rows.isEmpty()) into.changed << std::move(changedRows);
  if (!doubtfulRows.rows.isEmpty()) into.doubtful << std::move(doubtfulRows);
}

}  // namespace plat::db
