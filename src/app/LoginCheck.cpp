#include "app/LoginCheck.h"

#include "app/LoginPassword.h"
#include "core/QueryToMemTable.h"
#include "platform/rtl/Delphi.h"

namespace app {

QString CheckLogin(plat::db::MemTable& login, const QString& name, int staffId, const QString& password) {
  QString filter =
      QStringLiteral("name='") + core::QuoteSqlText(name) + QStringLiteral("' and loginflag=1 and useflag=0");
  if (staffId > 0) filter += QStringLiteral(" and staffid=") + plat::rtl::IntToStr(staffId);
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&login, QStringLiteral("aa_staff"), QStringLiteral("*"),
                                QStringLiteral("name asc"), QStringLiteral("staffid"), filter);
  if (!counts.loaded || !login.Active()) return kWrongCredentialsText;
  for (login.First(); !login.Eof(); login.Next()) {
    if (StoredPasswordAccepts(login.FieldByName(QStringLiteral("loginpwd")).Value(), password))
      return QString();
  }
  return kWrongCredentialsText;
}

}  // namespace app
