/*
 * Reads and writes the login kept for the login dialog, with the password passing through
 * Unprotect on the way in and Protect on the way out. Writing counts the rows first and then
 * inserts or updates within one transaction; its failures end in the error log.
 */
#include "app/RememberedLogin.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/os/ProtectedText.h"

namespace app {
namespace {

const QString kInsertFailedCode = QStringLiteral("Clt_LoginUser_10000");

}  // namespace

RememberedLogin LoadRememberedLogin(plat::db::MemTable& detail) {
  RememberedLogin remembered;
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&detail, QStringLiteral("xt_userloginpwd"), QStringLiteral("*"),
                                QStringLiteral("name asc"), QStringLiteral("userloginpwdid"), QString());
  // A failed query and an empty table both give empty values, so callers cannot tell them apart.
  if (!counts.loaded || !detail.Active() || detail.IsEmpty()) return remembered;
  detail.First();
  remembered.name = detail.FieldByName(QStringLiteral("name")).AsString();
  remembered.password = plat::os::Unprotect(detail.FieldByName(QStringLiteral("pwd")).AsString());
  return remembered;
}

void WriteRememberedLogin(bool remember, const QString& name, const QString& password) {
  // Tells the handler which statement was under way: a failure before the insert is chosen, such
  // as opening the connection, is logged with the update code.
  bool inserting = false;
  try {
    const QString storedName = remember ? name : QString();
    const QString storedPassword = remember ? plat::os::Protect(password) : QString();
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query query(connection);
    query.SetSQL(QStringLiteral("select count(userloginpwdid) as iCnt from xt_userloginpwd"));
    query.Open();
    const int rows = query.FieldByName(QStringLiteral("iCnt")).AsInteger();
    query.Close();
    if (rows == 0) {
      // Leaves without a commit, as only the count was read.
      if (!remember) return;
      inserting = true;
      query.SetSQL(QStringLiteral("insert into xt_userloginpwd(name,pwd)values(?,?)"));
    } else {
      // No where clause, so a table with several rows ends with the same values in each.
      query.SetSQL(QStringLiteral("update xt_userloginpwd set name=?,pwd=?"));
    }
    query.Bind(1, storedName);
    query.Bind(2, storedPassword);
    query.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    core::WriteErrorLog(inserting ? kInsertFailedCode : core::kErrorCodeUpdate, core::ExceptionText(e), -1,
                        0);
  }
}

}  // namespace app
