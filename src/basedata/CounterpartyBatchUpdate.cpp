/*
 * Applies one value to a list of counterparties with one statement text and a separate transaction
 * per row. Failures are handled at two levels: a missing or refused row adds a line to the report
 * and the loop goes on, while any other exception ends the run and keeps what was committed before
 * it.
 */
#include "basedata/CounterpartyBatchUpdate.h"

#include <algorithm>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace basedata {
namespace {

QString RowLine(const BatchUpdateRow& row, const QString& reason) {
  return QStringLiteral("序号：") + QString::number(row.rowNumber) + QStringLiteral("：") + reason +
         QStringLiteral("\r\n");
}

}  // namespace

BatchUpdateOutcome UpdateCounterparties(const BatchUpdateSpec& spec, const QList<BatchUpdateRow>& rows) {
  BatchUpdateOutcome outcome;
  // Only the two columns of the batch commands may be written.
  if (spec.column != QLatin1String("companytypeid") && spec.column != QLatin1String("useflag")) {
    // The column name is joined into the statement as text, where a bound parameter cannot stand,
    // so any other name ends here before a connection is opened.
    outcome.report = QStringLiteral("更新失败：") + spec.column + QStringLiteral("！\r\n");
    return outcome;
  }
  QList<BatchUpdateRow> ordered = rows;
  // Rows numbered 2, 5 and 3 run as 5, 3, 2; the ids and the report lines come out in that order.
  std::sort(ordered.begin(), ordered.end(),
            [](const BatchUpdateRow& a, const BatchUpdateRow& b) { return a.rowNumber > b.rowNumber; });
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    const QString sql = QStringLiteral("update aa_company set ") + spec.column +
                        QStringLiteral("=?,updatetime=?,updateop=? where companyid=?");
    for (const BatchUpdateRow& row : std::as_const(ordered)) {
      try {
        plat::db::TransactionGuard transaction(connection);
        plat::db::Query update(connection);
        update.SetSQL(sql);
        update.Bind(1, spec.value);
        update.Bind(2, spec.stamp);
        update.Bind(3, spec.operatorName);
        update.Bind(4, row.id);
        // An affected-row count of 0 is taken to mean that no row has this companyid any more.
        if (update.ExecSQL() == 0) {
          outcome.report += RowLine(row, QStringLiteral("保存失败！该资料不存在！"));
          continue;  // nothing written; the guard ends the transaction
        }
        transaction.Commit();
        // Appended after the commit, so a commit that throws leaves the id out and the row gets a
        // report line instead.
        outcome.updatedIds.append(row.id);
      } catch (const plat::DbError& e) {
        // This row only: the database refused it (a lock held too long, a constraint).
        core::WriteErrorLog(core::kErrorCodeUpdate, core::ExceptionText(e));
        outcome.report += RowLine(row, QStringLiteral("保存失败！"));
      }
    }
  } catch (const std::exception& e) {
    // Reached when the connection cannot be opened, or when a row throws something other than
    // DbError; ids and lines gathered so far stay in the outcome.
    const QString message = core::ExceptionText(e);
    core::WriteErrorLog(core::kErrorCodeUpdate, message);
    outcome.report += QStringLiteral("更新失败：") + message + QStringLiteral("！\r\n");
  }
  return outcome;
}

}  // namespace basedata
