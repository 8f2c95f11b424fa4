#include "app/LoginCheck.h"

#include "app/LoginPassword.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/rtl/Delphi.h"

namespace app {
namespace {

// The plain value of older data gives way to the hashed form once its owner
// has proved it. Only a row that still holds that plain value is changed (the
// password may have been changed meanwhile). A failure is logged and leaves
// the login as it is.
void ReplacePlainPassword(int staffId, const QString& plain, const QString& typed) {
  try {
    const QString hashed = StoredFormOfPassword(typed);
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query update(connection);
    update.SetSQL(QStringLiteral("update aa_staff set loginpwd=? where staffid=? and loginpwd=?"));
    update.Bind(1, hashed);
    update.Bind(2, staffId);
    update.Bind(3, plain);
    update.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("Clt_LoginUser_10001"), core::ExceptionText(e));
  }
}

}  // namespace

QString CheckLogin(plat::db::MemTable& login, const QString& name, int staffId, const QString& password) {
  QString filter =
      QStringLiteral("name='") + core::QuoteSqlText(name) + QStringLiteral("' and loginflag=1 and useflag=0");
  if (staffId > 0) filter += QStringLiteral(" and staffid=") + plat::rtl::IntToStr(staffId);
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&login, QStringLiteral("aa_staff"), QStringLiteral("*"),
                                QStringLiteral("name asc"), QStringLiteral("staffid"), filter);
  if (!counts.loaded || !login.Active()) return kWrongCredentialsText;
  for (login.First(); !login.Eof(); login.Next()) {
    const QVariant stored = login.FieldByName(QStringLiteral("loginpwd")).Value();
    if (StoredPasswordAccepts(stored, password)) {
      if (IsLegacyPlainPassword(stored)) {
        ReplacePlainPassword(login.FieldByName(QStringLiteral("staffid")).AsInteger(), stored.toString(),
                             password);
      }
      return QString();
    }
  }
  return kWrongCredentialsText;
}

}  // namespace app
