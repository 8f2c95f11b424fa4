/*
 * Runs a reference look-up, for aa_company only, and then the delete on one connection inside one
 * transaction, and returns the outcome as a text. A bill found in ss_sale sets the refusal and
 * throws, so control skips both the delete and the commit.
 */
#include "core/DeleteWithReferenceCheck.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace core {

QString DeleteWithReferenceCheck(const QString& table, const QString& condition) {
  QString result;
  try {
    plat::db::Connection connection(DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query referenceQuery(connection);
    plat::db::Query deleteStatement(connection);

    if (table == QLatin1String("aa_company")) {
      referenceQuery.SetSQL(QStringLiteral("select billtype,billcode from ss_sale where ") + condition +
                            QStringLiteral(" LIMIT 1"));
      referenceQuery.Open();
      if (!referenceQuery.Data().IsEmpty()) {
        const int billType = referenceQuery.FieldByName(QStringLiteral("billtype")).AsInteger();
        const QString billCode = referenceQuery.FieldByName(QStringLiteral("billcode")).AsString();
        result = (billType == 0 ? QStringLiteral("该往来单位已被收入单【")
                                : QStringLiteral("该往来单位已被支出单【")) +
                 billCode + QStringLiteral("】引用，不能删除！");
        // The result is already set; the marker only leaves the block, and the handler below keeps
        // that text and logs nothing.
        throw plat::AbortMarker();
      }
    }

    QString statement = QStringLiteral("delete from ") + table;
    if (!condition.isEmpty()) statement += QStringLiteral(" where ") + condition;
    deleteStatement.SetSQL(statement);
    deleteStatement.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    // The guard and the connection are already destroyed when the handler runs, so the log line is
    // written outside the transaction.
    if (!IsAbortMarker(e)) {
      result = QStringLiteral("删除失败！");
      WriteErrorLog(kErrorCodeDelete, ExceptionText(e));
    }
  }
  return result;
}

}  // namespace core
