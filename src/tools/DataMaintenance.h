#pragma once
// The one routine behind every bulk maintenance of the data file. It opens a
// connection of its own on the data file's definition, walks the file's
// tables inside one transaction, does the mode's work table by table and
// answers a text for the operator; it shows nothing and raises nothing for an
// ordinary failure. Worker threads only.
//
//   0  key counters in xt_tablekey rebuilt from the largest stored keys
//   1  mnemonic codes (namecode) of the base-data tables recomputed
//   2  the book checked, then written anew from its tables' rows by the
//      compaction (every index built again), without a walk of its tables;
//      a damaged book is written anew from its rows, or the tables whose
//      rows cannot be read are named (data/BookRepair.h)
//   3  base data erased          (answers the empty text on success)
//   4  business data erased and balances set back (empty text on success)
#include <QString>
#include <functional>

#include "book/DataCompaction.h"

namespace tools {

inline const QString kRefreshDone = QStringLiteral("刷新成功！");
inline const QString kRefreshFailed = QStringLiteral("刷新失败！");
inline const QString kRepairDone = QStringLiteral("修复成功！");
inline const QString kRepairFailed = QStringLiteral("修复失败！");
// Followed by the refusal of data::HeldByAnotherProgram.
inline const QString kRepairRefused = QStringLiteral("【修复数据】没有进行，数据文件未作改动。详细信息：");
inline const QString kBaseEraseFailed = QStringLiteral("初始化基础失败！详情：");
inline const QString kBusinessEraseFailed = QStringLiteral("初始化业务失败！详情：");

enum MaintenanceMode {
  kRefreshKeys = 0,
  kRefreshNameCodes = 1,
  kRepairTables = 2,
  kEraseBase = 3,
  kEraseBusiness = 4
};

struct MaintenanceOptions {
  // The compaction run after a repair with the options the repair gives it
  // (its part of the bar, the replaced book kept); the data module's own when empty.
  std::function<QString(const data::CompactionOptions&)> compact;
  // Progress of the modes that walk the tables (not the repair): called on
  // the worker after each table's work, still inside the run's transaction,
  // and once the transaction is committed.
  std::function<void(const QString& table)> tableDone;
  std::function<void()> committed;
  // The repair's stage and the part of the whole run done (0 to 1000), on
  // the worker: the check, then the compaction's own stages.
  data::CompactionProgress progress;
  // The operator's answer, on the worker, to the repair's question over rows
  // whose last saved side the book cannot tell (data::RepairDamagedBook);
  // without it such a book is left as it was.
  std::function<bool(const QString& question)> consent;
};

// Runs the mode over the data file (core::DbPoolName) and answers its text.
// A failure rolls back everything the run changed. A repair while another
// running program has the book open is refused at once (kRepairRefused),
// before the check, and again before the book is written anew. A repair asks
// for the room its compaction writes (the new book, and the old one's copy
// where the data folder makes no hard links) before it writes: a compaction
// that fails answers "修复失败！" and its cause, the book untouched ("数据文件
// 未作改动。详细信息：…"), never "压缩失败！". The book the repair's
// compaction replaced is kept beside the new one as "<data file>.修复前_" and
// its stamp (data::KeepReplaced::Repair, within data::kKeptBooksLimit), and
// "修复成功！" is followed by data::KeptBookText.
QString RunDataMaintenance(int mode, const MaintenanceOptions& options = {});

}  // namespace tools
