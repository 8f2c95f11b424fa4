/*
 * Brings the data file's stored version up to core::RequiredDbVersion by running SQL scripts that
 * are read over a second connection. UpgradeDatabase compares the versions, then runs RunPass
 * twice, stores the new number and writes the operation log, all in one transaction on the data
 * file. An exception ends in an error-log line and a message through TellOperator.
 * UpgradeDatabaseDue makes the same version comparison without writing.
 */
#include "datamodule/DatabaseUpgrade.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/OperationLog.h"
#include "core/OperationLogTexts.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/Prompts.h"

namespace data {
namespace {

// How far the upgrade got; the catch block picks the error code by it.
enum class Stage { Preparing, FirstPass, SecondPass };

const QString kStoredVersionSql =
    QStringLiteral("select accountsetid,cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'");

// Runs the scripts of one pass for the versions from..to, keeping the recid
// of the script being run for the error log.
void RunPass(plat::db::Connection& data, plat::db::Connection& scripts, bool firstPass, int from, int to,
             int& recid) {
  plat::db::Query script(scripts);
  plat::db::Query statement(data);
  // Both ends are included, and scripts within a version run in recid order.
  for (int version = from; version <= to; ++version) {
    script.SetSQL(firstPass
                      ? QStringLiteral("select recid,content from detaildb where flag<>0 and versionno=? "
                                       "order by recid asc")
                      : QStringLiteral("select recid,content from detaildb where flag=0 and versionno=? "
                                       "order by recid asc"));
    script.Bind(1, version);
    script.Open();
    for (script.Data().First(); !script.Data().Eof(); script.Data().Next()) {
      // Set before the script runs, so that after an exception the caller still holds the number
      // of the one that failed.
      recid = script.FieldByName(QStringLiteral("recid")).AsInteger();
      const QString content = script.FieldByName(QStringLiteral("content")).AsString();
      if (content.isEmpty()) continue;
      statement.SetSQL(content);
      statement.ExecSQL();
    }
    script.Close();
  }
}

}  // namespace

UpgradeResult UpgradeDatabase(const UpgradeNotifier& tellOperator) {
  const int required = core::RequiredDbVersion;
  Stage stage = Stage::Preparing;
  int recid = 0;
  try {
    plat::db::Connection data(core::DbPoolName);
    plat::db::Connection scripts(core::UpdateCfgPoolName);
    data.Open();
    plat::db::Query version(data);
    version.SetSQL(kStoredVersionSql);
    version.Open();
    // Without a version row there is nothing to compare or update, so the scripts are not even
    // opened.
    if (version.RecordCount() == 0) return UpgradeResult::NoVersionRow;
    const int stored = plat::rtl::DelphiStrToInt(version.FieldByName(QStringLiteral("cfgvalues")).AsString());
    const qint64 rowId = version.FieldByName(QStringLiteral("accountsetid")).AsLargeInt();
    version.Close();
    if (stored >= required) return UpgradeResult::UpToDate;

    scripts.Open();
    // Declared inside the try block, so leaving it by an exception destroys the guard before the
    // catch block runs.
    plat::db::TransactionGuard transaction(data);
    stage = Stage::FirstPass;
    // With 5 stored and 7 required, this runs the flagged scripts of versions 6 and 7; only then
    // does the second pass run the unflagged ones of 6 and 7.
    RunPass(data, scripts, true, stored + 1, required, recid);
    stage = Stage::SecondPass;
    RunPass(data, scripts, false, stored + 1, required, recid);
    plat::db::Query store(data);
    store.SetSQL(QStringLiteral("update xt_accountset set cfgvalues=? where accountsetid=?"));
    // The new number commits together with the scripts' changes; after a failure the old one
    // remains, and the next run starts again from the same version.
    store.Bind(1, QString::number(required));
    store.Bind(2, rowId);
    store.ExecSQL();
    // 系统日志 shows the upgrade among the changes of the settings.
    core::WriteOperationLog(version, store,
                            core::UpgradeLogText(QStringLiteral("数据库 %1 → %2").arg(stored).arg(required)),
                            QString(), 0, core::kLogFlagSettings);
    transaction.Commit();
    return UpgradeResult::Upgraded;
  } catch (const std::exception& e) {
    // The transaction guard has rolled everything back by now.
    const QString message = core::ExceptionText(e);
    switch (stage) {
      case Stage::Preparing:
        // No script has run at this stage, so the record number is given as 0.
        core::WriteErrorLog(QStringLiteral("U_10002"), message, 0, -1);
        break;
      case Stage::FirstPass:
        core::WriteErrorLog(QStringLiteral("U_10000"), message, recid, -1);
        break;
      case Stage::SecondPass:
        core::WriteErrorLog(QStringLiteral("U_10001"), message, recid, -1);
        break;
    }
    // The statement's own words are in the error log; the operator reads the program's.
    TellOperator(
        tellOperator,
        QStringLiteral("数据库升级失败！数据文件未作改动，下次登录时将再次升级，详细信息见错误日志！"));
    return UpgradeResult::Failed;
  }
}

bool UpgradeDatabaseDue() {
  plat::db::Connection data(core::DbPoolName);
  data.Open();
  plat::db::Query version(data);
  version.SetSQL(kStoredVersionSql);
  version.Open();
  // A missing row counts as not due, matching NoVersionRow above. Exceptions are left to the
  // caller.
  if (version.RecordCount() == 0) return false;
  return plat::rtl::DelphiStrToInt(version.FieldByName(QStringLiteral("cfgvalues")).AsString()) <
         core::RequiredDbVersion;
}

void TellOperator(const UpgradeNotifier& tellOperator, const QString& text) {
  if (tellOperator) {
    tellOperator(text);
  } else {
    plat::ui::Prompt::Info(text);
  }
}

}  // namespace data
