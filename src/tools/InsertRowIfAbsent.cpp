/*
 * Adds one row to a table whose name, columns, values and duplicate test the caller supplies as
 * SQL text. Both queries share one connection and so one transaction: the count, the key, the
 * optional code and the insert stand or fall together. An exception on that path becomes a log
 * entry and a message, while the optional read-back follows the commit, outside the handler.
 */
#include "tools/InsertRowIfAbsent.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/TableKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "records/BillCode.h"

namespace tools {

QString InsertRowIfAbsent(const InsertRowRequest& request, plat::db::MemTable* memTable, int* newKey) {
  if (newKey != nullptr) *newKey = 0;
  int key = 0;
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    // The count runs inside the write transaction, so that no other writer
    // can add a matching row between the count and the insert.
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query a(connection);
    plat::db::Query b(connection);
    QString count = QStringLiteral("select count(") + request.keyColumn + QStringLiteral(") as iCnt from ") +
                    request.table;
    if (!request.condition.isEmpty()) count += QStringLiteral(" where ") + request.condition;
    a.SetSQL(count);
    a.Open();
    // Returning here skips Commit, and it comes before a key or code is requested.
    if (a.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0)
      return request.caption + QStringLiteral("重复！");

    key = core::GetNextTableKey(request.table, a, b);
    QString values = request.values;
    if (request.generateCode) {
      // The text starts with a comma, so request.values must already hold at least one value.
      values += QStringLiteral(",'") + core::QuoteSqlText(records::MakeBillCode(request.codeRule, a)) +
                QLatin1Char('\'');
    }
    b.Close();
    // The key goes last in both lists: columns "name,tablecode", values "'x','C1'" and key 7 for
    // aa_goods give "insert into aa_goods(name,tablecode,goodsid)values('x','C1',7)".
    b.SetSQL(QStringLiteral("insert into ") + request.table + QLatin1Char('(') + request.columns +
             QLatin1Char(',') + request.keyColumn + QStringLiteral(")values(") + values + QLatin1Char(',') +
             QString::number(key) + QLatin1Char(')'));
    b.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    core::WriteErrorLog(core::kErrorCodeInsert, core::ExceptionText(e), -1, 0);
    return QStringLiteral("保存失败！");
  }
  // Assigned after the commit, so a key drawn for a failed insert does not reach the caller.
  if (newKey != nullptr) *newKey = key;
  if (request.reread && memTable != nullptr) {
    core::OpenQueryToMemTable(memTable, request.rereadTable, request.rereadFields,
                              request.keyColumn + QStringLiteral(" asc"), request.keyColumn,
                              request.keyColumn + QLatin1Char('=') + QString::number(key));
  }
  return QString();
}

}  // namespace tools
