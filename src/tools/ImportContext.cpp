/*
 * Copies the operator and the settings into a run's context, so later changes to them do not reach
 * it.
 */
#include "tools/ImportContext.h"

#include "core/Globals.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"

namespace tools {

void PrepareImportContext(ImportContext& context, int kind, const ImportMap& map) {
  context.kind = kind;
  context.map = map;
  context.operatorName = core::CurrentStaffName;
  const QString handler = settings::DefaultHandlerName;
  // Needs operatorName set above: without a configured handler the operator stands in.
  context.defaultHandlerName = handler.isEmpty() ? context.operatorName : handler;
  context.departmentName = core::CurrentDepartmentName;
  context.defaultItemName = settings::DefaultChargeItemName;
  // Drops choices left from an earlier use.
  context.leftOutRows.clear();
  context.upperCaseNames = settings::UpperCaseNames;
  context.allowNegativeAmount = settings::AllowNegativeAmount;
}

}  // namespace tools
