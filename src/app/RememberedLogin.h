#pragma once
// The remembered login: the one row of xt_userloginpwd from which the login
// dialog fills its boxes. The password is kept protected for the current OS
// user (ProtectedText); a value without the marker (older data) is the password
// itself, a marked value that does not unprotect reads as empty.
#include <QString>

#include "platform/dataset/MemTable.h"

namespace app {

struct RememberedLogin {
  QString name;
  QString password;  // unprotected
};

// The first row in "name asc" order, loaded into `detail`; empty values when the
// table is empty or cannot be read. Runs on a worker thread.
RememberedLogin LoadRememberedLogin(plat::db::MemTable& detail);

// remember true: every row takes the name and the protected password, and one
// row is inserted when the table is empty. remember false: every row gets an
// empty name and password; an empty table stays empty. Values are bound, never
// spliced into the statement. Never raises: a failed update is logged as
// "A_10002", a failed insert as "Clt_LoginUser_10000", and nothing changes.
// Runs on a worker thread.
void WriteRememberedLogin(bool remember, const QString& name, const QString& password);

}  // namespace app
