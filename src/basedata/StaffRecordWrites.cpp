/*
 * Deletes a staff member or resets a login password, each on its own connection inside one guarded
 * transaction. Exceptions are caught here, logged and turned into a text for the operator, so
 * callers need only look at the returned string, where empty means success.
 */
#include "basedata/StaffRecordWrites.h"

#include "app/LoginPassword.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace basedata {
namespace {

int Count(plat::db::Query& query, const QString& sql, int staffId) {
  query.Close();
  query.SetSQL(sql);
  // The check for negative keys has no placeholder, so the key is bound only where the text
  // contains one.
  if (sql.contains(QLatin1Char('?'))) query.Bind(1, staffId);
  query.Open();
  return query.FieldByName(QStringLiteral("iCnt")).AsInteger();
}

}  // namespace

QString DeleteStaffMember(int staffId) {
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query statement(connection);
    // The rows that refer to the staff member go first and his own row last, all before the single
    // Commit, so a failure part way is never committed as a half-done delete.
    for (const QString& table : {QStringLiteral("xt_authoritydetail"), QStringLiteral("aa_stafflvcfg"),
                                 QStringLiteral("aa_staff")}) {
      statement.SetSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where staffid=?"));
      statement.Bind(1, staffId);
      statement.ExecSQL();
    }
    transaction.Commit();
    return QString();
  } catch (const std::exception& e) {
    core::WriteErrorLog(core::kErrorCodeDelete, core::ExceptionText(e));
  }
  return QStringLiteral("删除失败！");
}

QString ResetLoginPassword(int staffId) {
  try {
    // The stored form is worked out before the transaction (hashing is slow).
    const QString stored = app::StoredFormOfPassword(QString());
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query query(connection);
    // An update that matches no row raises no error, so without this count a staff member deleted
    // meanwhile would be reported as a success. Both refusals return before Commit, with nothing
    // written.
    if (Count(query, QStringLiteral("select count(staffid) as iCnt from aa_staff where staffid=?"),
              staffId) == 0)
      return QStringLiteral("操作员不存在！");
    if (Count(query, QStringLiteral("select count(staffid) as iCnt from aa_staff where staffid<0"), staffId) >
        0)
      return QStringLiteral("保存失败！该资料已存在！");
    plat::db::Query update(connection);
    update.SetSQL(QStringLiteral("update aa_staff set loginpwd=? where staffid=?"));
    update.Bind(1, stored);
    update.Bind(2, staffId);
    update.ExecSQL();
    transaction.Commit();
    return QString();
  } catch (const std::exception& e) {
    return core::LoggedSaveFailure(core::kErrorCodeUpdate, e);
  }
  return core::kSaveFailedText;
}

}  // namespace basedata
