#include "datamodule/DataFileUpgrade.h"

#include <QFileInfo>
#include <QStorageInfo>

#include "book/BookCheck.h"
#include "book/DataCompaction.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/ImportedBillMend.h"
#include "data/InstallSettings.h"
#include "data/PlannerStatistics.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/IndexAgreement.h"

namespace data {
namespace {

const QString kCheckText = QStringLiteral("正在检查数据文件......");
const QString kScriptsText = QStringLiteral("正在执行升级脚本......");
const QString kStatisticsText = QStringLiteral("正在更新查询统计......");
const QString kFailedText =
    QStringLiteral("数据库升级失败！数据文件未作改动，下次启动时将再次转换，详细信息见错误日志！");
const QString kScriptsKeptText = QStringLiteral(
    "数据库升级失败！升级脚本已执行，但数据文件未能转为新的格式，下次启动时将再次转换，详细信息见错误日志！");
// Room for the copy's journal and the indexes built after it.
constexpr qint64 kSpaceMargin = 4 * 1024 * 1024;

QString Megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + " MB"; }

// The rewrite makes a whole copy of the book beside it (and a second one of
// the old book where the data folder makes no hard links): "" when the data
// folder's disk has room for it, else the shortage in the operator's words.
QString SpaceShortage() {
  const QString file = DataFilePath();
  const qint64 needed = QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size() +
                        SetAsideBytes() + kSpaceMargin;
  const QStorageInfo storage(core::AppBaseDir.Get());
  const qint64 available = storage.bytesAvailable();
  if (available < 0 || available >= needed) return QString();
  return QStringLiteral("数据文件夹所在的磁盘空间不足（转换需要约%1，只剩%2）")
      .arg(Megabytes(needed), Megabytes(available));
}

QString ShortageText(const QString& shortage, bool scriptsRan) {
  return (scriptsRan ? QStringLiteral("数据库升级失败！升级脚本已执行，但数据文件未能转为新的格式：")
                     : QStringLiteral("数据库升级失败！数据文件未作改动：")) +
         shortage + QStringLiteral("。请腾出磁盘空间，下次启动时将再次转换！");
}
const QString kLogCode = QStringLiteral("DataFileUpgrade_10001");
const QString kUntouchedText = QStringLiteral("数据库升级失败！数据文件未作改动。");
const QString kNotCheckedText = QStringLiteral(
    "数据库升级失败！数据文件未作改动：数据检查没有完成，下次启动时将再次升级，详细信息见错误日志！");

// Whether a step of the upgrade would write into the book. A book that
// cannot be read so far counts as one: the check judges it.
bool WritesDue(bool earlierPages) {
  if (earlierPages) return true;
  try {
    if (UpgradeDatabaseDue() || ImportedBillsMendDue()) return true;
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    return !PlannerStatistics::Current(connection.Handle());
  } catch (const std::exception&) {
    // The check that follows reads the book whole and logs what it finds.
    return true;
  }
}

// Every page of the book read and every index compared with its table
// before anything is written into it: "" when it passed; else what the
// operator reads. The check runs as the start's does, the page check and the
// comparison side by side; a damaged book is told as the check after the
// login tells it, in words that name the rows lost, and takes no writes: it
// is left byte for byte as it was.
QString CheckBeforeWriting() {
  try {
    plat::db::IndexAgreement agreement;
    try {
      plat::db::CheckDatabaseFile(DataFilePath(), DatabasePassword(), DataFileTables(),
                                  plat::db::CheckDepth::Integrity, &agreement);
      return QString();
    } catch (const std::exception& e) {
      if (!plat::db::IsDamagedFileError(e)) throw;
      return kUntouchedText + QStringLiteral("\n") +
             RefuseDamagedBook(DataFilePath(), core::ExceptionText(e), agreement);
    }
  } catch (const std::exception& e) {
    core::WriteErrorLog(kLogCode, core::ExceptionText(e));
  }
  core::WriteErrorLog(kLogCode,
                      QStringLiteral("the check of the data file did not finish: nothing was upgraded"));
  return kNotCheckedText;
}

}  // namespace

bool DataFileUpgrade::HasEarlierPages() {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  return plat::db::CipherPageSize(connection.Handle()) != plat::db::kNewFilePageSize;
}

DataFileUpgradeResult DataFileUpgrade::Run(const CompactionProgress& progress,
                                           const UpgradeNotifier& tellOperator) {
  const auto report = [&progress](const QString& what, int permille) {
    if (progress) progress(what, permille);
  };
  const auto tell = [&tellOperator](const QString& text) { TellOperator(tellOperator, text); };
  bool changed = false;

  bool earlierPages = false;
  try {
    earlierPages = HasEarlierPages();
  } catch (const std::exception&) {
    // A file that does not open is the compaction's and the login's to report;
    // nothing is rewritten here.
  }
  // The rewrite must be able to take the file before the scripts write into
  // it: with another program holding the book, nothing is changed at all.
  if (earlierPages) {
    const QString held = HeldByAnotherProgram();
    if (!held.isEmpty()) {
      core::WriteErrorLog(kLogCode, held);
      tell(QStringLiteral("数据库升级失败！数据文件未作改动：") + held);
      return DataFileUpgradeResult::Failed;
    }
    // Nor is anything written when the disk cannot take the copy.
    const QString shortage = SpaceShortage();
    if (!shortage.isEmpty()) {
      core::WriteErrorLog(kLogCode, shortage);
      tell(ShortageText(shortage, false));
      return DataFileUpgradeResult::Failed;
    }
  }

  // Nothing is written into a book that no check has passed: a damaged one
  // is told as it is, not upgraded up to where its damage stops the step. A
  // book of an earlier version passed it at the start already.
  if (!TakeStartsWholeCheck() && WritesDue(earlierPages)) {
    report(kCheckText, 0);
    const QString refusal = CheckBeforeWriting();
    if (!refusal.isEmpty()) {
      tell(refusal);
      return DataFileUpgradeResult::Failed;
    }
  }

  report(kScriptsText, 0);
  switch (UpgradeDatabase(tellOperator)) {
    case UpgradeResult::Failed:
      return DataFileUpgradeResult::Failed;
    case UpgradeResult::Upgraded:
      changed = true;
      break;
    default:
      break;
  }

  // Bills an earlier import stored unlike the bill window are mended once. A
  // failure is logged and changes nothing; the next start tries again.
  try {
    if (MendImportedBills() > 0) changed = true;
  } catch (const std::exception& e) {
    core::WriteErrorLog(kLogCode, core::ExceptionText(e));
  }

  if (earlierPages) {
    CompactionOptions options;
    options.onProgress = progress;
    // A start that finds it cut short upgrades again, and says how that ends.
    options.told = false;
    if (CompactDataFile(options) != kCompactDone) {
      // The compaction leaves the file as the scripts left it; a disk filled
      // meanwhile is named.
      const QString shortage = SpaceShortage();
      if (!shortage.isEmpty()) {
        tell(ShortageText(shortage, changed));
      } else {
        tell(changed ? kScriptsKeptText : kFailedText);
      }
      return DataFileUpgradeResult::Failed;
    }
    changed = true;
  }

  report(kStatisticsText, 1000);
  // Logged when it fails: plans without the statistics are slower, never
  // wrong, and the start goes on.
  PlannerStatistics::Ensure();
  return changed ? DataFileUpgradeResult::Upgraded : DataFileUpgradeResult::NothingToDo;
}

}  // namespace data
