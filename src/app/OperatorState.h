#pragma once
// The logged-in operator: who works, with which rights and preferences. A
// login reads the whole state first and replaces the process-wide values only
// when every part of it could be read, so a failed login never leaves a mix of
// two operators behind.
#include <QString>

#include "platform/dataset/MemTable.h"

namespace app {

struct OperatorState {
  int staffId = 0;
  QString name;
  QString departmentName;
  QString rightLevel;  // "管理员权限" or "其他权限"
  QString rightCodes;  // ascending, joined by "-"; empty for an administrator
  int idleLockMinutes = 0;
  bool printPreview = false;
  bool defaultPrint = false;
};

// From the current row of `login` (an aa_staff row) and, for an operator who is
// not an administrator, the operator's xt_authoritydetail rows loaded into
// `rightDetail`. NULL columns read as 0, false or empty. Raises plat::DbError
// when the rights cannot be read. Runs on a worker thread.
OperatorState ReadOperatorState(plat::db::MemTable& login, plat::db::MemTable& rightDetail);

// Replaces CurrentStaffId, CurrentStaffName, CurrentDepartmentName,
// CurrentRightLevel, CurrentRightCodes, IdleLockMinutes, CurrentPrintPreview
// and CurrentDefaultPrint.
void ApplyOperatorState(const OperatorState& state);

}  // namespace app
