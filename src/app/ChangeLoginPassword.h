#pragma once
// Changing or clearing one operator's login password (aa_staff.loginpwd).
#include <QString>

namespace app {

inline const QString kWrongOldPasswordText = QStringLiteral("旧密码错误！");
inline const QString kOperatorMissingText = QStringLiteral("操作员不存在！");

// mode above 1: change. The row of staffId must exist and its stored value must
// accept oldPassword (LoginPassword.h); it then takes the stored form of
// newPassword (empty text, or the salted hash: a plain value of older data
// becomes a hash here). mode 0 or 1: reset, the row takes the empty text
// whatever it held; the passwords are not used. Returns "" on success, else
// "旧密码错误！" (change: wrong old password or no such row), "操作员不存在！"
// (reset: no such row) or "保存失败！" (a database failure, logged as "A_10002",
// row unchanged). Only loginpwd changes; values are bound. Worker thread only.
QString ChangeLoginPassword(unsigned mode, const QString& oldPassword, const QString& newPassword,
                            int staffId);

}  // namespace app
