#include "platform/db/IndexAgreement.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexKeyOrder.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// At most this many rowids of lost rows are written into a problem line.
constexpr int kRowidsNamed = 20;
// The stop request is polled once per this many rows.
constexpr qint64 kRowsBetweenPolls = 4096;
// At most this many rows where a table and its indexes differ are kept per
// table (a stale page holds some hundred rows).
constexpr size_t kChangedRowsKept = 20000;

// One index of a table as the comparison reads it.
struct IndexPlan {
  QString name;
  QStringList columns;
  QVector<int> positions;  // of its columns in the table's statement (after the rowid)
  QStringList order;       // its order, as an ORDER BY names it
  QStringList collations;  // of its key columns
  QVector<bool> descending;
  bool unique = false;
  quint64 tableSum = 0;
  quint64 indexSum = 0;
  qint64 indexEntries = -1;
  IndexKeyOrder::Fault fault = IndexKeyOrder::Fault::None;
};

// One table as the comparison reads it: the columns its indexes cover, the
// plans of its indexes, the rows read.
struct TableWork {
  QString table;
  QStringList columns;
  std::vector<IndexPlan> plans;
  qint64 rows = -1;   // -1 when the table cannot be read to its end
  qint64 weight = 0;  // how much reading it costs, about
};

// The finaliser of a 64-bit mix: every input bit reaches every output bit.
quint64 MixAgreementBits(quint64 x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// A value's hash; an integer and a real that compare equal hash alike (the
// engine may hand back either for the same stored number).
quint64 AgreementHash(int type, qint64 integer, double real, const char* bytes, int size) {
  switch (type) {
    case SQLITE_INTEGER:
      return MixAgreementBits(quint64(integer) ^ 0x1111111111111111ULL);
    case SQLITE_FLOAT: {
      if (std::trunc(real) == real && std::fabs(real) < 9.0e18)
        return MixAgreementBits(quint64(qint64(real)) ^ 0x1111111111111111ULL);
      quint64 bits = 0;
      std::memcpy(&bits, &real, sizeof bits);
      return MixAgreementBits(bits ^ 0x2222222222222222ULL);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const std::string_view view(bytes ? bytes : "", size_t(size));
      return MixAgreementBits(std::hash<std::string_view>{}(view) + 0x3333333333333333ULL);
    }
    default:
      return 0x4444444444444444ULL;
  }
}

quint64 AgreementValueHash(sqlite3_stmt* stmt, int column) {
  const int type = sqlite3_column_type(stmt, column);
  switch (type) {
    case SQLITE_INTEGER:
      return AgreementHash(type, sqlite3_column_int64(stmt, column), 0, nullptr, 0);
    case SQLITE_FLOAT:
      return AgreementHash(type, 0, sqlite3_column_double(stmt, column), nullptr, 0);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      return AgreementHash(type, 0, 0, bytes, sqlite3_column_bytes(stmt, column));
    }
    default:
      return AgreementHash(type, 0, 0, nullptr, 0);
  }
}

quint64 AgreementValueHash(const IndexKeyOrder::Value& value) {
  return AgreementHash(value.type, value.integer, value.real, value.bytes.data(), int(value.bytes.size()));
}

// The hash of one entry: its values in index order, then its rowid.
quint64 EntryHash(const quint64* values, const QVector<int>& positions, qint64 rowid) {
  quint64 hash = 0x9e3779b97f4a7c15ULL;
  for (const int position : positions)
    hash = MixAgreementBits(hash ^ values[position]) + 0x9e3779b97f4a7c15ULL;
  return MixAgreementBits(hash ^ quint64(rowid));
}

QVariant ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
      return QVariant(ColumnText(stmt, column));
    case SQLITE_BLOB:
      return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                 sqlite3_column_bytes(stmt, column)));
    default:
      return QVariant();
  }
}

class Comparison {
 public:
  Comparison(sqlite3* db, bool findLost, const std::function<bool()>& stop)
      : m_db(db), m_findLost(findLost), m_stop(stop) {}

  IndexAgreement Run() {
    const QStringList tables = TableNames(m_db);
    for (const QString& table : tables) CompareTable(table);
    return std::move(m_result);
  }

  // The tables whose indexes can be compared as plain columns, planned; the
  // engine's own check has been run when another could not.
  std::vector<TableWork> PlanTables() {
    std::vector<TableWork> works;
    for (const QString& table : TableNames(m_db)) {
      TableWork work;
      work.table = table;
      if (!Plan(work)) {
        EngineCheck();
      } else if (!work.plans.empty()) {
        work.weight = LargestRowid(table);
        works.push_back(std::move(work));
      }
    }
    return works;
  }

  // Every row of the table, each index's entry hashes summed.
  void ReadTable(TableWork& work) {
    UniqueStatement stmt = PrepareStatement(
        m_db, QStringLiteral("SELECT rowid,") + ColumnList(work.columns) + QStringLiteral(" FROM main.") +
                  QuotedIdentifier(work.table) + QStringLiteral(" NOT INDEXED"));
    QVector<quint64> values(work.columns.size());
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      Poll(++rows);
      const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
      for (int c = 0; c < work.columns.size(); ++c) values[c] = AgreementValueHash(stmt.get(), c + 1);
      for (IndexPlan& plan : work.plans)
        plan.tableSum += EntryHash(values.constData(), plan.positions, rowid);
    }
    work.rows = Ended(rc) ? rows : -1;
  }

  void ReadIndex(const QString& table, IndexPlan& plan) {
    UniqueStatement stmt = IndexScan(table, plan);
    const int count = int(plan.columns.size());
    QVector<quint64> values(count);
    QVector<int> positions(count);
    for (int c = 0; c < count; ++c) positions[c] = c;
    // Read in the order the definition declares, the entries keep it.
    IndexKeyOrder order(plan.collations, plan.descending, plan.unique);
    qint64 entries = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      Poll(++entries);
      order.Load(stmt.get());
      for (int c = 0; c < count; ++c) values[c] = AgreementValueHash(order.Key(c));
      plan.indexSum += EntryHash(values.constData(), positions, order.Rowid());
      if (plan.fault == IndexKeyOrder::Fault::None) plan.fault = order.Measure();
    }
    plan.indexEntries = Ended(rc) ? entries : -1;
  }

  // What the reads of a table found: its indexes that disagree with it or
  // break what they declare, and which side of a disagreement is stale.
  void Decide(TableWork& work) {
    if (work.rows < 0) m_result.unreadableTables << work.table;
    QVector<const IndexPlan*> disagreeing;
    for (const IndexPlan& plan : work.plans) {
      if (plan.fault != IndexKeyOrder::Fault::None) {
        m_result.declarationFaults << IndexDeclarationFault{work.table, plan.name,
                                                            plan.fault == IndexKeyOrder::Fault::NotUnique};
      }
      if (work.rows >= 0 && plan.indexEntries == work.rows && plan.indexSum == plan.tableSum) continue;
      m_result.disagreeing << IndexDisagreement{work.table, plan.name, work.rows, plan.indexEntries};
      disagreeing << &plan;
    }
    if (m_findLost && !disagreeing.isEmpty())
      FindDifferences(work.table, work.columns, int(work.plans.size()), disagreeing);
  }

  IndexAgreement Result() { return std::move(m_result); }

 private:
  // About how many rows the table holds (0 when that cannot be read): the
  // look-up of its last rowid reads a page per level of its tree.
  qint64 LargestRowid(const QString& table) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql =
        (QStringLiteral("SELECT max(rowid) FROM main.") + QuotedIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) return 0;
    UniqueStatement stmt(raw);
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? qMax<qint64>(0, sqlite3_column_int64(stmt.get(), 0)) : 0;
  }

  void Poll(qint64 rows) {
    if (rows % kRowsBetweenPolls == 0 && m_stop && m_stop())
      throw DbError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
  }

  // A step that ended in `rc`: true at the end, false when the file is
  // damaged there; a stop for a cause outside the file is raised.
  bool Ended(int rc) {
    if (rc == SQLITE_DONE) return true;
    if (CheckStoppedOutsideFile(rc)) throw DbError(EngineMessage(m_db), rc);
    return false;
  }

  // Whether every index of the table can be compared as plain columns; the
  // plans of its indexes.
  bool Plan(TableWork& work) {
    const QString& table = work.table;
    std::vector<IndexPlan>& plans = work.plans;
    QStringList& columns = work.columns;
    const QString sql =
        FirstColumnTexts(
            m_db, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type='table' AND name=?1"), table)
            .value(0);
    if (sql.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive)) return false;
    // seq, name, unique, origin, partial
    UniqueStatement list = PrepareStatement(
        m_db, QStringLiteral("PRAGMA main.index_list(") + QuotedIdentifier(table) + QLatin1Char(')'));
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
      if (sqlite3_column_int(list.get(), 4) != 0) return false;
      IndexPlan plan;
      plan.name = ColumnText(list.get(), 1);
      plan.unique = sqlite3_column_int(list.get(), 2) != 0;
      plans.push_back(plan);
    }
    if (rc != SQLITE_DONE) ThrowEngineError(m_db, rc, QStringLiteral("index_list"));
    for (IndexPlan& plan : plans) {
      // seqno, cid, name, desc, coll, key; the key columns come first, in order
      UniqueStatement info = PrepareStatement(
          m_db, QStringLiteral("PRAGMA main.index_xinfo(") + QuotedIdentifier(plan.name) + QLatin1Char(')'));
      while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        if (sqlite3_column_int(info.get(), 5) == 0) continue;
        if (sqlite3_column_int(info.get(), 1) < 0) return false;  // an expression, or the rowid itself
        const QString column = ColumnText(info.get(), 2);
        if (!columns.contains(column)) columns << column;
        plan.columns << column;
        plan.positions << int(columns.indexOf(column));
        plan.collations << ColumnText(info.get(), 4);
        plan.descending << (sqlite3_column_int(info.get(), 3) != 0);
        plan.order << QuotedIdentifier(column) + QStringLiteral(" COLLATE ") + ColumnText(info.get(), 4) +
                          (sqlite3_column_int(info.get(), 3) != 0 ? QStringLiteral(" DESC") : QString());
      }
      if (rc != SQLITE_DONE) ThrowEngineError(m_db, rc, QStringLiteral("index_xinfo"));
      if (plan.columns.isEmpty()) return false;
    }
    return true;
  }

  static QString ColumnList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns) quoted << QuotedIdentifier(column);
    return quoted.join(QLatin1Char(','));
  }

  // The engine's own full check, once, for tables whose indexes are not
  // plain columns (the engine this program links checks the whole book; it
  // knows no check of one table).
  void EngineCheck() {
    if (m_engineChecked) return;
    m_engineChecked = true;
    UniqueStatement stmt = PrepareStatement(m_db, QStringLiteral("PRAGMA main.integrity_check"));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      const QString line = ColumnText(stmt.get(), 0);
      if (line != QLatin1String("ok")) m_result.otherProblems << line;
    }
    if (!Ended(rc)) m_result.otherProblems << EngineMessage(m_db);
  }

  void CompareTable(const QString& table) {
    TableWork work;
    work.table = table;
    if (!Plan(work)) {
      EngineCheck();
      return;
    }
    if (work.plans.empty()) return;
    ReadTable(work);
    for (IndexPlan& plan : work.plans) ReadIndex(table, plan);
    Decide(work);
  }

  // Every entry of the index in its own order. The order is asked for: the
  // engine walks a whole index only to give that order when the index is no
  // narrower than its table's rows.
  UniqueStatement IndexScan(const QString& table, const IndexPlan& plan) {
    return PrepareStatement(m_db, QStringLiteral("SELECT ") + ColumnList(plan.columns) +
                                      QStringLiteral(",rowid FROM main.") + QuotedIdentifier(table) +
                                      QStringLiteral(" INDEXED BY ") + QuotedIdentifier(plan.name) +
                                      QStringLiteral(" ORDER BY ") + plan.order.join(QLatin1Char(',')));
  }

  // A row where indexes differ from the table: what they list of it and
  // what the table holds, and how many of them differ there.
  struct Difference {
    ChangedRow row;
    int indexes = 0;
    int lastIndex = -1;
  };
  using Differences = std::map<qint64, Difference>;
  // A row indexes list that the table does not reach, and how many list it.
  struct Listed {
    MissingRow row;
    int indexes = 0;
    int lastIndex = -1;
  };

  static void Merge(QHash<QString, QVariant>& into, const QStringList& columns, sqlite3_stmt* stmt,
                    int first) {
    for (int c = 0; c < columns.size(); ++c) {
      if (!into.contains(columns[c])) into.insert(columns[c], ColumnValue(stmt, first + c));
    }
  }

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

  // The entries of the disagreeing indexes looked up in the table by rowid,
  // and the table's rows matched against the rowids each index lists: rows
  // an index lists that the table no longer reaches, and rows the table
  // holds otherwise than the index lists them or holds unlisted. A lost
  // write of one index's page makes that index alone differ: where more
  // than one index differs from the table at one row (or the table's only
  // index lists rows it does not reach), the table is the stale side, and
  // what differs is noted as rows lost and rows changed. Memory: the rowids
  // one index lists, and the rows that differ.
  void FindDifferences(const QString& table, const QStringList& columns, int tableIndexes,
                       const QVector<const IndexPlan*>& indexes) {
    std::map<qint64, Listed> missing;
    QHash<qint64, bool> lacking;
    Differences found;
    bool complete = true;
    for (int i = 0; i < indexes.size(); ++i) {
      const IndexPlan* plan = indexes[i];
      const int count = int(plan->columns.size());
      // Every column the table's indexes cover: what the operator is told of a
      // row (its kind, its code) may lie outside this index.
      UniqueStatement held = PrepareStatement(
          m_db, QStringLiteral("SELECT ") + ColumnList(columns) + QStringLiteral(" FROM main.") +
                    QuotedIdentifier(table) + QStringLiteral(" WHERE rowid=?1"));
      std::vector<qint64> listed;
      if (plan->indexEntries > 0) listed.reserve(size_t(plan->indexEntries));
      UniqueStatement stmt = IndexScan(table, *plan);
      qint64 entries = 0;
      int rc;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Poll(++entries);
        const qint64 rowid = sqlite3_column_int64(stmt.get(), count);
        listed.push_back(rowid);
        bool inTable = !lacking.contains(rowid);
        if (inTable) {
          sqlite3_reset(held.get());
          sqlite3_bind_int64(held.get(), 1, rowid);
          const int step = sqlite3_step(held.get());
          if (step == SQLITE_ROW) {
            bool same = true;
            for (int c = 0; c < count && same; ++c)
              same = AgreementValueHash(held.get(), plan->positions[c]) == AgreementValueHash(stmt.get(), c);
            if (!same) {
              if (Note(found, i, rowid)) {
                Difference& d = found[rowid];
                Merge(d.row.listed, plan->columns, stmt.get(), 0);
                Merge(d.row.held, columns, held.get(), 0);
              } else {
                complete = false;
              }
            }
            continue;
          }
          // A row whose page cannot be read is not known to be lost.
          if (!Ended(step)) continue;
          lacking.insert(rowid, true);
        }
        Listed& lost = missing[rowid];
        lost.row.rowid = rowid;
        if (lost.lastIndex != i) {
          lost.lastIndex = i;
          ++lost.indexes;
        }
        Merge(lost.row.values, plan->columns, stmt.get(), 0);
      }
      Ended(rc);  // the entries before a damaged page still count
      std::sort(listed.begin(), listed.end());
      // The table's rows in rowid order beside the rowids the index lists.
      UniqueStatement rows = PrepareStatement(
          m_db, QStringLiteral("SELECT rowid,") + ColumnList(columns) + QStringLiteral(" FROM main.") +
                    QuotedIdentifier(table) + QStringLiteral(" NOT INDEXED"));
      auto next = listed.cbegin();
      qint64 read = 0;
      while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        Poll(++read);
        const qint64 rowid = sqlite3_column_int64(rows.get(), 0);
        while (next != listed.cend() && *next < rowid) ++next;
        if (next != listed.cend() && *next == rowid) continue;
        if (Note(found, i, rowid)) {
          Merge(found[rowid].row.held, columns, rows.get(), 1);
        } else {
          complete = false;
        }
      }
      Ended(rc);  // the rows before a damaged page still count
    }
    const auto alike = [](const auto& entry) { return entry.second.indexes > 1; };
    const bool stale = (tableIndexes == 1 && !missing.empty()) ||
                       std::any_of(missing.cbegin(), missing.cend(), alike) ||
                       std::any_of(found.cbegin(), found.cend(), alike);
    if (!stale) return;
    if (!missing.empty()) {
      LostRows lost;
      lost.table = table;
      for (auto& entry : missing) lost.rows << std::move(entry.second.row);
      m_result.lost << std::move(lost);
    }
    if (found.empty()) return;
    ChangedRows changed;
    changed.table = table;
    changed.complete = complete;
    for (auto& entry : found) changed.rows << std::move(entry.second.row);
    m_result.changed << std::move(changed);
  }

  sqlite3* m_db;
  bool m_findLost;
  const std::function<bool()>& m_stop;
  IndexAgreement m_result;
  bool m_engineChecked = false;
};

}  // namespace

qint64 IndexAgreement::LostRowCount() const {
  qint64 rows = 0;
  for (const LostRows& table : lost) rows += table.rows.size();
  return rows;
}

qint64 IndexAgreement::ChangedRowCount() const {
  qint64 rows = 0;
  for (const ChangedRows& table : changed) rows += table.rows.size();
  return rows;
}

QStringList IndexAgreement::Lines() const {
  QStringList lines;
  for (const IndexDisagreement& index : disagreeing) {
    if (index.entries < 0) {
      lines << QStringLiteral("entries cannot be read to their end in index %1").arg(index.index);
    } else if (index.tableRows >= 0 && index.tableRows != index.entries) {
      lines << QStringLiteral("table %1 reaches %2 rows: wrong # of entries (%3) in index %4")
                   .arg(index.table)
                   .arg(index.tableRows)
                   .arg(index.entries)
                   .arg(index.index);
    } else {
      lines << QStringLiteral("entries of table %1 differ from those in index %2")
                   .arg(index.table, index.index);
    }
  }
  for (const QString& table : unreadableTables)
    lines << QStringLiteral("table %1 cannot be read to its end").arg(table);
  const auto rowids = [](const auto& rows) {
    QStringList named;
    for (int i = 0; i < rows.size() && i < kRowidsNamed; ++i) named << QString::number(rows[i].rowid);
    if (rows.size() > kRowidsNamed) named << QStringLiteral("…");
    return named.join(QStringLiteral(", "));
  };
  for (const LostRows& table : lost) {
    lines << QStringLiteral("table %1 lacks %2 rows listed in its indexes: rowid %3")
                 .arg(table.table)
                 .arg(table.rows.size())
                 .arg(rowids(table.rows));
  }
  for (const ChangedRows& table : changed) {
    lines << QStringLiteral("table %1 holds %2%3 rows otherwise than its indexes list them: rowid %4")
                 .arg(table.table, table.complete ? QString() : QStringLiteral("more than "))
                 .arg(table.rows.size())
                 .arg(rowids(table.rows));
  }
  for (const IndexDeclarationFault& fault : declarationFaults) {
    lines << (fault.notUnique ? QStringLiteral("non-unique entry in index %1").arg(fault.index)
                              : QStringLiteral("entries out of order in index %1").arg(fault.index));
  }
  lines << otherProblems;
  return lines;
}

IndexAgreement CompareIndexesOfFile(const std::function<UniqueHandle()>& open, int workers) {
  const QByteArray cache = "PRAGMA cache_size=-" + QByteArray::number(kAgreementCacheKiB);
  UniqueHandle planning = open();
  sqlite3_exec(planning.get(), cache.constData(), nullptr, nullptr, nullptr);
  std::atomic<bool> failed{false};
  const std::function<bool()> stop = [&failed] { return failed.load(); };
  Comparison planner(planning.get(), true, stop);
  std::vector<TableWork> works = planner.PlanTables();

  // A read of a table or of one index; the largest first, so that no large
  // read starts last while the other handles wait.
  struct Job {
    TableWork* work;
    int plan;  // -1: the table's rows
    qint64 weight;
  };
  std::vector<Job> jobs;
  for (TableWork& work : works) {
    jobs.push_back(Job{&work, -1, work.weight * (work.columns.size() + 1)});
    for (int i = 0; i < int(work.plans.size()); ++i)
      jobs.push_back(Job{&work, i, work.weight * (work.plans[size_t(i)].columns.size() + 1)});
  }
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.weight > b.weight; });

  std::atomic<size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto read = [&] {
    try {
      UniqueHandle db = open();
      sqlite3_exec(db.get(), cache.constData(), nullptr, nullptr, nullptr);
      Comparison reader(db.get(), false, stop);
      for (size_t i; !failed && (i = next++) < jobs.size();) {
        const Job& job = jobs[i];
        if (job.plan < 0) {
          reader.ReadTable(*job.work);
        } else {
          reader.ReadIndex(job.work->table, job.work->plans[size_t(job.plan)]);
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  const int count = std::clamp(workers, 1, qMax(1, int(jobs.size())));
  for (int i = 0; i < count; ++i) threads.emplace_back(read);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  for (TableWork& work : works) planner.Decide(work);
  return planner.Result();
}

IndexAgreement CompareIndexesWithTables(sqlite3* db, bool findLost, const std::function<bool()>& stop) {
  sqlite3_exec(db, QByteArray("PRAGMA cache_size=-" + QByteArray::number(kAgreementCacheKiB)).constData(),
               nullptr, nullptr, nullptr);
  // Every read of one book as it stood at one moment: a save committed
  // between the read of a table and that of its index is no disagreement.
  const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
  if (ownTransaction) ExecDirect(db, "BEGIN");
  try {
    IndexAgreement agreement = Comparison(db, findLost, stop).Run();
    if (ownTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return agreement;
  } catch (...) {
    // A read transaction ends the same way whatever stopped it.
    if (ownTransaction) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace plat::db
