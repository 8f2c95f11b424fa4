#include "platform/db/StaleSide.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/db/IndexAgreement.h"
#include "platform/db/IndexReads.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// A row where indexes differ from the table: what they list of it and
// what the table holds, and how many of them differ there.
struct Difference {
  ChangedRow row;
  int indexes = 0;
  int lastIndex = -1;
  // Of the one index that differs there (when only one does): the columns
  // whose values differ; empty when it does not list the row at all.
  QStringList columns;
  const IndexPlan* plan = nullptr;
};
using Differences = std::map<qint64, Difference>;
// A row indexes list that the table does not reach, and how many list it.
struct Listed {
  MissingRow row;
  int indexes = 0;
  int lastIndex = -1;
  const IndexPlan* plan = nullptr;
};

// Whether an index of the table other than `plan` covers one of `columns`:
// agreeing with the table there, it shows the table's side is the one last
// saved.
bool AnotherIndexCovers(const TableWork& work, const IndexPlan* plan, const QStringList& columns) {
  for (const IndexPlan& other : work.plans) {
    if (other.name == plan->name) continue;
    for (const QString& column : columns) {
      if (other.columns.contains(column)) return true;
    }
  }
  return false;
}

// The values of `columns` on the statement's row, from its column `first`
// on, where `into` holds none yet.
void Merge(QHash<QString, QVariant>& into, const QStringList& columns, sqlite3_stmt* stmt, int first) {
  for (int c = 0; c < columns.size(); ++c) {
    if (!into.contains(columns[c])) into.insert(columns[c], ColumnValue(stmt, first + c));
  }
}

// Index `index` differs from the table at `rowid`; false when no more rows
// are kept.
bool Note(Differences& found, int index, qint64 rowid) {
  auto it = found.find(rowid);
  if (it == found.end()) {
    if (found.size() >= kChangedRowsKept) return false;
    it = found.emplace(rowid, Difference{}).first;
    it->second.row.rowid = rowid;
  }
  if (it->second.lastIndex != index) {
    it->second.lastIndex = index;
    ++it->second.indexes;
  }
  return true;
}

}  // namespace

void StaleSide::Find(const TableWork& work, const QVector<const IndexPlan*>& indexes, IndexAgreement& into) {
  const QString& table = work.table;
  const QStringList& columns = work.columns;
  const int tableIndexes = int(work.plans.size());
  sqlite3* db = m_reads.Db();
  std::map<qint64, Listed> missing;
  QHash<qint64, bool> lacking;
  Differences found;
  bool complete = true;
  // Every column the table's indexes cover: what the operator is told of a
  // row (its kind, its code) may lie outside the index that lists it.
  UniqueStatement held =
      PrepareStatement(db, QStringLiteral("SELECT ") + ColumnList(columns) + QStringLiteral(" FROM main.") +
                               QuotedIdentifier(table) + QStringLiteral(" WHERE rowid=?1"));
  for (int i = 0; i < indexes.size(); ++i) {
    const IndexPlan* plan = indexes[i];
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
      bool inTable = !lacking.contains(rowid);
      if (inTable) {
        sqlite3_reset(held.get());
        sqlite3_bind_int64(held.get(), 1, rowid);
        const int step = sqlite3_step(held.get());
        if (step == SQLITE_ROW) {
          QStringList differing;
          for (int c = 0; c < count; ++c) {
            if (AgreementValueHash(held.get(), plan->positions[c]) != AgreementValueHash(stmt.get(), c))
              differing << plan->columns[c];
          }
          if (!differing.isEmpty()) {
            if (Note(found, i, rowid)) {
              Difference& d = found[rowid];
              Merge(d.row.listed, plan->columns, stmt.get(), 0);
              Merge(d.row.held, columns, held.get(), 0);
              d.columns = differing;
              d.plan = plan;
            } else {
              complete = false;
            }
          }
          continue;
        }
        // A row whose page cannot be read is not known to be lost.
        if (!m_reads.Ended(step)) continue;
        lacking.insert(rowid, true);
      }
      Listed& lost = missing[rowid];
      lost.row.rowid = rowid;
      if (lost.lastIndex != i) {
        lost.lastIndex = i;
        ++lost.indexes;
        lost.plan = plan;
      }
      Merge(lost.row.values, plan->columns, stmt.get(), 0);
    }
    m_reads.Ended(rc);  // the entries before a damaged page still count
    std::sort(listed.begin(), listed.end());
    // The table's rows in rowid order beside the rowids the index lists.
    UniqueStatement rows = PrepareStatement(db, QStringLiteral("SELECT rowid,") + ColumnList(columns) +
                                                    QStringLiteral(" FROM main.") + QuotedIdentifier(table) +
                                                    QStringLiteral(" NOT INDEXED"));
    auto next = listed.cbegin();
    qint64 read = 0;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      m_reads.Poll(++read);
      const qint64 rowid = sqlite3_column_int64(rows.get(), 0);
      while (next != listed.cend() && *next < rowid) ++next;
      if (next != listed.cend() && *next == rowid) continue;
      if (Note(found, i, rowid)) {
        Difference& d = found[rowid];
        Merge(d.row.held, columns, rows.get(), 1);
        d.columns.clear();
        d.plan = plan;
      } else {
        complete = false;
      }
    }
    m_reads.Ended(rc);  // the rows before a damaged page still count
  }
  const auto alike = [](const auto& entry) { return entry.second.indexes > 1; };
  const bool stale = std::any_of(missing.cbegin(), missing.cend(), alike) ||
                     std::any_of(found.cbegin(), found.cend(), alike);
  if (!stale) {
    // Where one index alone differs from the table, another index shows the
    // table's side is the one last saved when it lists the rows the table
    // reaches (every index lists every row) or covers a column that differs;
    // else nothing shows which side is stale.
    ChangedRows doubtful;
    doubtful.table = table;
    doubtful.complete = complete;
    for (auto& entry : missing) {
      if (tableIndexes > 1) continue;
      ChangedRow row;
      row.rowid = entry.first;
      row.listed = std::move(entry.second.row.values);
      doubtful.rows << std::move(row);
    }
    for (auto& entry : found) {
      const Difference& d = entry.second;
      const bool shown = d.columns.isEmpty() ? tableIndexes > 1 : AnotherIndexCovers(work, d.plan, d.columns);
      if (!shown) doubtful.rows << std::move(entry.second.row);
    }
    if (doubtful.rows.isEmpty()) return;
    std::sort(doubtful.rows.begin(), doubtful.rows.end(),
              [](const ChangedRow& a, const ChangedRow& b) { return a.rowid < b.rowid; });
    into.doubtful << std::move(doubtful);
    return;
  }
  if (!missing.empty()) {
    LostRows lost;
    lost.table = table;
    for (auto& entry : missing) lost.rows << std::move(entry.second.row);
    into.lost << std::move(lost);
  }
  if (found.empty()) return;
  ChangedRows changed;
  changed.table = table;
  changed.complete = complete;
  for (auto& entry : found) changed.rows << std::move(entry.second.row);
  into.changed << std::move(changed);
}

}  // namespace plat::db
