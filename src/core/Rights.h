#pragma once
// The operator's right check. An administrator (CurrentRightLevel holds
// "管理员权限") passes every check; any other operator passes exactly the codes
// in CurrentRightCodes. No database access, no message: callers show the
// refusal texts of RightCatalogue.h themselves.
#include <QString>

namespace core {

inline const QString kRightLevelAdministrator = QStringLiteral("管理员权限");
inline const QString kRightLevelOther = QStringLiteral("其他权限");

// The administrator test of the administrator-only commands.
bool IsAdministrator();

// code: a seven-digit right code ("0100103"). An empty code passes only for administrators.
bool HasRight(const QString& code);

}  // namespace core
