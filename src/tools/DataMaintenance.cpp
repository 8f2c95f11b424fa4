#include "tools/DataMaintenance.h"

#include "book/BookCheck.h"
#include "book/BookRepair.h"
#include "book/BookReplacement.h"
#include "book/DataCompaction.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeptLog.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "tools/MaintenanceSteps.h"

namespace tools {
namespace {

const QString kMaintenanceLogCode = QStringLiteral("DataMaintenance_10000");
const QString kCheckingBookText = QStringLiteral("正在检查数据文件......");
// Thousandths of the repair: the check, then the book written anew.
constexpr int kRepairCheckShare = 100;

// Another running program that has the book open keeps the repair from
// putting the rewritten book in its place: the repair is refused before it
// reads or writes anything. "" when no other program has it open.
QString RepairRefusal() {
  const QString held = data::HeldByAnotherProgram();
  if (held.isEmpty()) return QString();
  core::WriteErrorLog(data::kRepairLogCode,
                      QStringLiteral("refused: another program has the data file open"));
  return kRepairRefused + held;
}

// The part [from, to] of the whole that a stage's own 0 to 1000 covers.
data::CompactionProgress StretchedProgress(const data::CompactionProgress& progress, int from, int to) {
  if (!progress) return {};
  return [progress, from, to](const QString& what, int permille) {
    progress(what, from + permille * (to - from) / 1000);
  };
}

QString SuccessText(int mode) {
  switch (mode) {
    case kRefreshKeys:
    case kRefreshNameCodes:
      return kRefreshDone;
    default:
      return QString();
  }
}

// The engine's or file system's words go to the error log; a failure of the
// storage (a full disk, a folder that takes no write, a busy book) is named in
// the operator's. The walk is one transaction: a failure left the book as it was.
QString FailureText(int mode, const std::exception& failure) {
  const QString message = core::ExceptionText(failure);
  core::WriteErrorLog(kMaintenanceLogCode, message);
  QString cause = plat::db::StorageFailureCause(failure);
  // A damaged book is named: what its check found, or what the walk met.
  if (cause.isEmpty()) cause = data::BookFaultCause(failure);
  // A cause that is a whole sentence (a book refusing saves says its way out) has its mark.
  const QString mark = cause.endsWith(u'！') ? QString() : QStringLiteral("！");
  const QString untouched =
      cause.isEmpty() ? QString() : QStringLiteral("数据文件未作改动。详细信息：") + cause + mark;
  switch (mode) {
    case kRefreshKeys:
    case kRefreshNameCodes:
      return kRefreshFailed + untouched;
    case kEraseBase:
      return kBaseEraseFailed + (cause.isEmpty() ? message : cause) + QStringLiteral("\r\n！");
    case kEraseBusiness:
      return kBusinessEraseFailed + (cause.isEmpty() ? message : cause) + QStringLiteral("\r\n！");
    default:
      return QString();
  }
}

// The log a rolled-back walk grew is given back to the disk (a full disk's
// walk leaves it as large as what it wrote).
void TruncateLog() {
  try {
    plat::db::Connection connection(core::DbPoolName.Get());
    connection.Open();
    // A book that keeps its log out (damaged, or found with the log of a
    // killed run) keeps it as it is: the walk's frames were rolled back.
    plat::db::CheckpointBook(connection.Handle(), SQLITE_CHECKPOINT_TRUNCATE);
    connection.Close();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kMaintenanceLogCode, core::ExceptionText(e));
  }
}

void RunMode(int mode, MaintenanceQueries q, const QString& table) {
  switch (mode) {
    case kRefreshKeys:
      RefreshTableKey(q, table);
      break;
    case kRefreshNameCodes:
      RefreshNameCodes(q, table);
      break;
    case kEraseBase:
      EraseBaseTable(q, table);
      break;
    case kEraseBusiness:
      EraseBusinessTable(q, table);
      break;
    default:
      break;
  }
}

// The whole walk in one transaction; the connection is closed (and the
// transaction rolled back when it is still open) on every way out.
void WalkTables(int mode, const MaintenanceOptions& options) {
  plat::db::Connection connection(core::DbPoolName.Get());
  plat::db::Query read(connection);
  plat::db::Query write(connection);
  connection.Open();
  connection.StartTransaction();
  QStringList tables = ListDataTables(read);
  if (mode == kRefreshKeys) ExecSqlStatement(write, QStringLiteral("delete from xt_tablekey"));
  for (QString table : tables) {
    table.remove(QLatin1Char('`'));
    RunMode(mode, {read, write}, table);
    if (options.tableDone) options.tableDone(table);
  }
  read.Close();
  write.Close();
  connection.Commit();
  connection.Close();
  if (options.committed) options.committed();
}

// The compaction of a sound book's repair, on a file no handle of this
// routine holds: the book written anew from its tables' rows, every index
// built again. It asks for its own room first (the book's pages in use, and
// the whole book where the data folder makes no hard links). Its failures
// are the repair's ("修复失败！"): the operator pressed 修复数据, not 压缩数据.
QString CompactAfterRepair(const MaintenanceOptions& options) {
  try {
    data::CompactionOptions compaction;
    compaction.onProgress = StretchedProgress(options.progress, kRepairCheckShare, 1000);
    compaction.rebuildIndexes = true;
    // The book as it was before the repair stays beside the new one.
    compaction.keepReplaced = data::KeepReplaced::Repair;
    QString kept;
    compaction.onKept = [&kept](const QString& keptAs, int removedOlder) {
      kept = data::KeptBookText(keptAs, removedOlder);
    };
    compaction.stepName = QStringLiteral("修复");
    // Nothing was written to the book before: a kill before the last move
    // leaves it as it was, and the next start says so.
    compaction.changedBefore = false;
    const QString result = options.compact ? options.compact(compaction) : data::CompactDataFile(compaction);
    if (result == data::kCompactDone) return kRepairDone + kept;
    // The compaction's cause (the book as it was, when it says so), under the repair's name.
    return result.startsWith(data::kCompactFailed) ? kRepairFailed + result.mid(data::kCompactFailed.size())
                                                   : kRepairFailed;
  } catch (const std::exception& e) {
    // The pool did not open the book again after it.
    core::WriteErrorLog(data::kCompactLogCode, core::ExceptionText(e));
    return kRepairFailed;
  }
}

// 修复数据. A damaged book takes no commit: it is mended by being written
// anew from its rows, or the operator is told why it cannot be. A sound one
// is written anew by the compaction alone: the Part's walk of every table
// through a copy, committed or undone, rewrites nothing the compaction does
// not write again, and asked for twice the book's room.
QString RunRepair(const MaintenanceOptions& options) {
  if (const QString refused = RepairRefusal(); !refused.isEmpty()) return refused;
  bool damaged = false;
  if (options.progress) options.progress(kCheckingBookText, 0);
  try {
    data::CompactionOptions rewrite;
    rewrite.onProgress = StretchedProgress(options.progress, kRepairCheckShare, 1000);
    rewrite.stepName = QStringLiteral("修复");
    const QString mended = data::RepairDamagedBook(damaged, rewrite, options.consent);
    if (damaged) return mended;
    // A program that opened the book while it was checked is met before the book is written anew.
    if (const QString refused = RepairRefusal(); !refused.isEmpty()) return refused;
  } catch (const std::exception& e) {
    core::WriteErrorLog(data::kRepairLogCode, core::ExceptionText(e));
    // The check could not run (a lock held too long, a read error): the book is as it was.
    return kRepairFailed + QStringLiteral("数据文件暂时无法检查，未作改动，请稍后再试！");
  }
  return CompactAfterRepair(options);
}

}  // namespace

QString RunDataMaintenance(int mode, const MaintenanceOptions& options) {
  if (mode == kRepairTables) return RunRepair(options);
  const QString result = SuccessText(mode);
  try {
    WalkTables(mode, options);
  } catch (const std::exception& e) {
    TruncateLog();
    return FailureText(mode, e);
  }
  return result;
}

}  // namespace tools
