/*
 * Sets or empties one operator's stored password. The checks read through one query on a
 * connection opened for this call, and each failed check returns its text before the transaction
 * begins; only then is the row updated and committed. A std::exception from any step becomes a
 * returned text as well.
 */
#include "app/ChangeLoginPassword.h"

#include "app/LoginPassword.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/rtl/Delphi.h"

namespace app {
namespace {

// The condition goes into the SQL as plain text, so it must be built from fixed text and numbers,
// never from what an operator typed.
int CountStaff(plat::db::Query& query, const QString& condition) {
  query.SetSQL(QStringLiteral("select count(staffid) as iCnt from aa_staff where ") + condition);
  query.Open();
  const int count = query.FieldByName(QStringLiteral("iCnt")).AsInteger();
  query.Close();
  return count;
}

// The row exists and its stored value accepts the old password.
bool OldPasswordAccepted(plat::db::Query& query, int staffId, const QString& oldPassword) {
  query.SetSQL(QStringLiteral("select loginpwd from aa_staff where staffid=?"));
  query.Bind(1, staffId);
  query.Open();
  // RecordCount comes first so that the field is read only when a row was found.
  const bool accepted =
      query.RecordCount() > 0 &&
      StoredPasswordAccepts(query.FieldByName(QStringLiteral("loginpwd")).Value(), oldPassword);
  query.Close();
  return accepted;
}

}  // namespace

QString ChangeLoginPassword(unsigned mode, const QString& oldPassword, const QString& newPassword,
                            int staffId) {
  const bool change = mode > 1;
  try {
    const QString stored = change ? StoredFormOfPassword(newPassword) : QString();
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::Query reader(connection);
    if (change) {
      if (!OldPasswordAccepted(reader, staffId, oldPassword)) return kWrongOldPasswordText;
    } else if (CountStaff(reader, QStringLiteral("staffid=") + plat::rtl::IntToStr(staffId)) == 0) {
      return kOperatorMissingText;
    }
    // A row with a negative staffid stops a change and a reset alike.
    if (CountStaff(reader, QStringLiteral("staffid<0")) > 0)
      return QStringLiteral("保存失败！该资料已存在！");

    plat::db::TransactionGuard transaction(connection);
    plat::db::Query writer(connection);
    writer.SetSQL(QStringLiteral("update aa_staff set loginpwd=? where staffid=?"));
    writer.Bind(1, stored);
    writer.Bind(2, staffId);
    writer.ExecSQL();
    transaction.Commit();
    return QString();
  } catch (const std::exception& e) {
    return core::LoggedSaveFailure(core::kErrorCodeUpdate, e);
  }
}

}  // namespace app
