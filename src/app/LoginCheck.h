#pragma once
// The credential check of the login dialog.
#include <QString>

#include "platform/dataset/MemTable.h"

namespace app {

inline const QString kLoginErrorText = QStringLiteral("登录错误！");
inline const QString kWrongCredentialsText = QStringLiteral("操作员或密码有误，请重新输入！");

// Loads into `login` every aa_staff row of that name that may log in
// (loginflag 1) and is in service (useflag 0), restricted to the row staffId
// when staffId is above 0, ordered by name. Returns the empty text when one of
// them accepts the typed password (see LoginPassword.h), which is then the
// current row of `login`; else "操作员或密码有误，请重新输入！" (also when the
// query failed: its failure is in the error log). The typed password never
// becomes part of a statement; the name enters it as a quoted literal. A
// plain password of older data that passes is stored hashed from then on.
// Runs on a worker thread.
QString CheckLogin(plat::db::MemTable& login, const QString& name, int staffId, const QString& password);

}  // namespace app
