#include "data/DataFileUpgrade.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/BookCheck.h"
#include "data/DataCompaction.h"
#include "data/PlannerStatistics.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"

namespace data {
namespace {

const QString kScriptsText = QStringLiteral("正在执行升级脚本......");
const QString kStatisticsText = QStringLiteral("正在更新查询统计......");
const QString kFailedText = QStringLiteral("数据库升级失败！数据文件未作改动，详细信息见错误日志！");
const QString kScriptsKeptText = QStringLiteral(
    "数据库升级失败！升级脚本已执行，但数据文件未能转为新的格式，下次启动时将再次转换，详细信息见错误日志！");
const QString kLogCode = QStringLiteral("DataFileUpgrade_10001");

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
      tell(QStringLiteral("数据库升级失败！数据文件未作改动：") + held + QStringLiteral("。"));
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

  if (earlierPages) {
    CompactionOptions options;
    options.onProgress = progress;
    if (CompactDataFile(options) != kCompactDone) {
      // The compaction leaves the file as the scripts left it.
      tell(changed ? kScriptsKeptText : kFailedText);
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
