/*
 * Stores one row under a key that is allocated during the save. Control runs from the count
 * through the optional callback, the key allocation and the insert to the commit, and two query
 * objects serve all these steps, so each step replaces an earlier statement. A std::exception on
 * the way is logged and turned into the returned text instead of being passed on.
 */
#include "core/InsertWithDuplicateCheck.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "core/TableKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace core {

QString InsertWithDuplicateCheck(
    const QString& table, const QString& columns, const QString& values, const QString& duplicateCondition,
    const QString& caption, const QString& keyColumn, int* committedKey,
    const std::function<void(plat::db::Query& read, plat::db::Query& write)>& alongside) {
  // Zeroed before any step can fail, so the refusal and the failure exits need no reset of their
  // own.
  if (committedKey != nullptr) *committedKey = 0;
  try {
    plat::db::Connection connection(DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query checkQuery(connection);
    plat::db::Query insertStatement(connection);

    QString count = QStringLiteral("select count(") + keyColumn + QStringLiteral(") as iCnt from ") + table;
    if (!duplicateCondition.isEmpty()) count += QStringLiteral(" where ") + duplicateCondition;
    checkQuery.SetSQL(count);
    checkQuery.Open();
    if (checkQuery.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0)
      return caption + QStringLiteral("重复！");
    if (alongside) alongside(checkQuery, insertStatement);

    const int key = GetNextTableKey(table, checkQuery, insertStatement);
    insertStatement.Close();
    // With columns "a,b", values "1,2", keyColumn "id" and key 7 the text ends
    // "(a,b,id)values(1,2,7)"; an empty columns text would leave a leading comma.
    insertStatement.SetSQL(QStringLiteral("insert into ") + table + QLatin1Char('(') + columns +
                           QLatin1Char(',') + keyColumn + QStringLiteral(")values(") + values +
                           QLatin1Char(',') + QString::number(key) + QLatin1Char(')'));
    insertStatement.ExecSQL();
    transaction.Commit();
    // Set only after Commit, so a failing commit still leaves the caller with 0.
    if (committedKey != nullptr) *committedKey = key;
  } catch (const std::exception& e) {
    return LoggedSaveFailure(kErrorCodeInsert, e);
  }
  return QString();
}

}  // namespace core
