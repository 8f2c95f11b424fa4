/*
 * Collects the operator's values from the loaded login row and the rights table into one struct,
 * then copies that struct into the core globals as a separate step. Reading touches no global, so
 * a read that throws leaves the previous operator's values whole; ApplyOperatorState must
 * therefore run only after ReadOperatorState has returned.
 */
#include "app/OperatorState.h"

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/Rights.h"
#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace app {

OperatorState ReadOperatorState(plat::db::MemTable& login, plat::db::MemTable& rightDetail) {
  OperatorState s;
  s.name = login.FieldByName(QStringLiteral("name")).AsString();
  const bool administrator = login.FieldByName(QStringLiteral("gly_flag")).AsBoolean();
  s.rightLevel = administrator ? core::kRightLevelAdministrator : core::kRightLevelOther;
  s.staffId = login.FieldByName(QStringLiteral("staffid")).AsInteger();
  s.departmentName = login.FieldByName(QStringLiteral("department_name")).AsString();
  s.idleLockMinutes = login.FieldByName(QStringLiteral("idlemin")).AsInteger();
  s.printPreview = login.FieldByName(QStringLiteral("printpreview")).AsBoolean();
  s.defaultPrint = login.FieldByName(QStringLiteral("defaultprint")).AsBoolean();
  // An administrator's rights are not queried: rightCodes stays empty and rightDetail is left
  // untouched, so rightLevel must be looked at before the codes.
  if (administrator) return s;

  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &rightDetail, QStringLiteral("xt_authoritydetail"), QStringLiteral("tablecode"),
      QStringLiteral("tablecode asc"), QStringLiteral("authoritydetailid"),
      QStringLiteral("staffid=") + plat::rtl::IntToStr(s.staffId));
  // A failed query must not pass for an operator without rights, which is what zero rows mean.
  if (!counts.loaded) throw plat::DbError(counts.error);
  QStringList codes;
  for (rightDetail.First(); !rightDetail.Eof(); rightDetail.Next()) {
    codes.append(rightDetail.FieldByName(QStringLiteral("tablecode")).AsString());
  }
  // The query's order carries over: rows A1 and B2 give "A1-B2", a single row has no dash.
  s.rightCodes = codes.join(QLatin1Char('-'));
  return s;
}

void ApplyOperatorState(const OperatorState& state) {
  core::CurrentStaffId = state.staffId;
  core::CurrentStaffName = state.name;
  core::CurrentDepartmentName = state.departmentName;
  core::CurrentRightLevel = state.rightLevel;
  core::CurrentRightCodes = state.rightCodes;
  core::IdleLockMinutes = state.idleLockMinutes;
  core::CurrentPrintPreview = state.printPreview;
  core::CurrentDefaultPrint = state.defaultPrint;
}

}  // namespace app
