#pragma once
// The rewrite at the heart of the compaction: every table of the data file
// ("main") copied into the attached new file in its key order, with the
// indexes the data file has and those added or widened since the first
// release (PlannerStatistics::AddedIndexes), and the planner statistics.
// An index kept as it is goes over with its table in one ordered pass; an
// index that is new, or narrower than wanted, is built after its table.
#include <QString>
#include <functional>

struct sqlite3;

namespace data {

// What the rewrite is doing and the part of it done, 0 to 1000.
using CompactionProgress = std::function<void(const QString& what, int permille)>;

class CompactExport {
 public:
  // Writes into the empty schema `target` of `db`, inside the caller's
  // transaction. Raises DbError on failure. `fromTables`: every row is read
  // from its table alone and every index of the copy is filled from those
  // rows, none taken over from the data file's own (which may be damaged).
  static void Run(sqlite3* db, const char* target, const CompactionProgress& progress,
                  bool fromTables = false);
};

}  // namespace data
