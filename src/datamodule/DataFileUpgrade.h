#pragma once
// The upgrade step of the start-up login: everything a data file of an
// earlier version needs before anyone works in it, done before the first
// operator can log in.
//
// 0. When any step below would write into the book: the check of every page
//    and index first (unless the start read the same file whole). A damaged book is told and left
//    byte for byte as it was; the steps run only on a book that passed.
// 1. The upgrade scripts (UpgradeDatabase), in one transaction.
// 2. A file with the earlier 1 KiB pages is rewritten by the compaction
//    (4 KiB pages, the indexes added since the first release, the planner
//    statistics): the data file keeps its name and its rows whenever the
//    run stops, and takes the new file in one atomic rename.
// 3. Bills an earlier import stored unlike the bill window are mended, once
//    per data file (ImportedBillMend.h).
// 4. The planner statistics and added indexes of a file that lacks them
//    (PlannerStatistics::Ensure).
//
// Runs on the login's worker while no other connection is open on the data
// file, so no writer waits on it. A failure stops the step, writes its
// error-log line and tells the operator "数据库升级失败！" with the cause. A
// file to be rewritten that another program holds is refused before the
// scripts run; the file is then as it was. Only when the rewrite itself
// fails after the scripts ran do their changes stay, and the text says so
// (the next start rewrites it).
#include <QString>

#include "book/CompactExport.h"
#include "datamodule/DatabaseUpgrade.h"

namespace data {

enum class DataFileUpgradeResult {
  NothingToDo,  // the file was up to date
  Upgraded,     // at least one of the steps changed the file
  Failed,       // logged and told; the file is as it was, or as the scripts left it
};

class DataFileUpgrade {
 public:
  // `progress` gets what is being done and the part done (0 to 1000) on the
  // calling thread; `tellOperator` as for UpgradeDatabase.
  static DataFileUpgradeResult Run(const CompactionProgress& progress,
                                   const UpgradeNotifier& tellOperator = {});
  // True when the data file has the pages of an earlier version.
  static bool HasEarlierPages();
};

}  // namespace data
