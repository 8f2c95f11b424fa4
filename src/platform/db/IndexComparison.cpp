#include "platform/db/IndexComparison.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexKeyOrder.h"
#include "platform/db/IndexReads.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/StaleSide.h"

namespace plat::db {
namespace {

// Every table of a book compared with its indexes, or (for the reads shared
// among handles) planned before and judged after the reads.
class Comparison {
 public:
  Comparison(sqlite3* db, bool findLost, const std::function<bool()>& stop)
      : m_reads(db, stop), m_findLost(findLost) {}

  IndexAgreement Run() {
    for (TableWork& work : PlanTables()) {
      m_reads.ReadTable(work);
      for (IndexPlan& plan : work.plans) m_reads.ReadIndex(work.table, plan);
      Decide(work);
    }
    return std::move(m_result);
  }

  // The tables whose indexes can be compared as plain columns, planned; the
  // engine's own check has been run when another could not.
  std::vector<TableWork> PlanTables() {
    std::vector<TableWork> works;
    for (const QString& table : TableNames(m_reads.Db())) {
      TableWork work;
      work.table = table;
      if (!m_reads.Plan(work)) {
        EngineCheck();
      } else if (!work.plans.empty()) {
        works.push_back(std::move(work));
      }
    }
    return works;
  }

  // What the reads of a table found: its indexes that disagree with it or
  // break what they declare, and which side of a disagreement is stale.
  void Decide(const TableWork& work) {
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
    if (m_findLost && !disagreeing.isEmpty()) StaleSide(m_reads).Find(work, disagreeing, m_result);
  }

  IndexAgreement Result() { return std::move(m_result); }

 private:
  // The engine's own full check, once, for tables whose indexes are not
  // plain columns (the engine this program links checks the whole book; it
  // knows no check of one table).
  void EngineCheck() {
    if (m_engineChecked) return;
    m_engineChecked = true;
    UniqueStatement stmt = PrepareStatement(m_reads.Db(), QStringLiteral("PRAGMA main.integrity_check"));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      const QString line = ColumnText(stmt.get(), 0);
      if (line != QLatin1String("ok")) m_result.otherProblems << line;
    }
    if (!m_reads.Ended(rc)) m_result.otherProblems << EngineMessage(m_reads.Db());
  }

  IndexReads m_reads;
  bool m_findLost;
  IndexAgreement m_result;
  bool m_engineChecked = false;
};

}  // namespace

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
  IndexReads sizing(planning.get(), stop);
  for (TableWork& work : works) {
    const qint64 rows = sizing.LargestRowid(work.table);
    jobs.push_back(Job{&work, -1, rows * (work.columns.size() + 1)});
    for (int i = 0; i < int(work.plans.size()); ++i)
      jobs.push_back(Job{&work, i, rows * (work.plans[size_t(i)].columns.size() + 1)});
  }
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.weight > b.weight; });

  std::atomic<size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto read = [&] {
    try {
      UniqueHandle db = open();
      sqlite3_exec(db.get(), cache.constData(), nullptr, nullptr, nullptr);
      IndexReads reader(db.get(), stop);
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
