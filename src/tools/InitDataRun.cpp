#include "tools/InitDataRun.h"

#include <QFileInfo>
#include <QStringList>

#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/DataCompaction.h"
#include "book/ReplacementJournal.h"
#include "core/Globals.h"
#include "core/OperationLog.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "shell/FormRegistry.h"
#include "tools/DataMaintenance.h"

namespace tools {

namespace {

QString BackupWithTheShellsRoutine() {
  const auto backup = shell::FormRegistry::Routines().BackupBeforeErase;
  if (!backup) return QStringLiteral("备份功能不可用");
  return backup();
}

// One row in its own transaction; an erase already committed is not undone
// when the row cannot be written, but the failure reaches the operator.
void WriteEraseLog(const QString& content) {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  plat::db::TransactionGuard transaction(connection);
  plat::db::Query read(connection);
  plat::db::Query write(connection);
  core::WriteOperationLog(read, write, content, QString(), 0, core::kLogFlagSettings);
  transaction.Commit();
}

// The pool is closed to ask and opened again whatever the answer.
QString DataFileHeldElsewhere() {
  const QString inUse = data::DataFileInUse(std::chrono::milliseconds(2000));
  if (!plat::db::ConnectionPool::instance().Active()) {
    data::OpenConnectionPool();
    data::KeepDataFileOpen();
  }
  return inUse;
}

}  // namespace

InitDataRoutines DefaultInitDataRoutines() {
  return {[](int mode) { return RunDataMaintenance(mode); },
          [] {
            // Its erase and key refresh are committed before the compaction.
            data::CompactionOptions options;
            options.command = QStringLiteral("初始化数据");
            options.changedBefore = true;
            return data::CompactDataFile(options);
          },
          &BackupWithTheShellsRoutine, &WriteEraseLog, &DataFileHeldElsewhere};
}

QString EraseLogText(bool base, bool business) {
  QStringList kinds;
  if (base) kinds << kEraseLogBase;
  if (business) kinds << kEraseLogBusiness;
  return QStringLiteral("初始化数据：") + kinds.join(QStringLiteral("、"));
}

QString RunInitData(bool base, bool business, const InitDataRoutines& routines) {
  if ((base || business) && routines.inUse) {
    const QString inUse = routines.inUse();
    if (!inUse.isEmpty()) return kInitRefused + inUse;
  }
  // The compaction at the end rewrites the book beside itself (and copies
  // the old one where the data folder makes no hard links): its room is
  // asked for before anything is erased.
  const QFileInfo book(data::DataFilePath());
  const QString shortfall = data::RoomShortfall(
      QStringLiteral("初始化数据"),
      book.size() + QFileInfo(book.filePath() + QStringLiteral("-wal")).size() + data::SetAsideBytes());
  if (!shortfall.isEmpty()) return kInitRefused + shortfall;
  if (base || business) {
    const QString backedUp = routines.backup ? routines.backup() : QStringLiteral("备份功能不可用");
    if (!backedUp.isEmpty()) return kBackupBeforeEraseFailed + backedUp;
  }
  QString baseResult;
  QString businessResult;
  if (base) baseResult = routines.maintain(kEraseBase);
  // The business erase runs whatever the base erase answered.
  if (business) businessResult = routines.maintain(kEraseBusiness);
  const bool baseErased = base && baseResult.isEmpty();
  const bool businessErased = business && businessResult.isEmpty();
  if ((baseErased || businessErased) && routines.log) routines.log(EraseLogText(baseErased, businessErased));
  // What the next start tells should this run end before its answer is
  // read: the book no longer as the step found it.
  const QString erased = data::StepUndoneText(QStringLiteral("初始化数据"), true);
  if (baseErased || businessErased) data::UpdateStepMark(erased);
  const QString joined = baseResult + businessResult;
  if (!joined.isEmpty()) return joined;
  const QString refreshed = routines.maintain(kRefreshKeys);
  if (refreshed != kRefreshDone) return refreshed.isEmpty() ? kRefreshFailed : refreshed;
  data::UpdateStepMark(erased);
  const QString compacted = routines.compact();
  if (compacted != data::kCompactDone) return compacted.isEmpty() ? data::kCompactFailed : compacted;
  return QString();
}

}  // namespace tools
