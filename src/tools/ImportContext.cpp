#include "tools/ImportContext.h"

#include "core/Globals.h"
#include "settings/SettingsValues.h"

namespace tools {

void PrepareImportContext(ImportContext& context, int kind, const ImportMap& map) {
  context.kind = kind;
  context.map = map;
  context.operatorName = core::CurrentStaffName;
  context.upperCaseNames = settings::UpperCaseNames;
  context.allowNegativeAmount = settings::AllowNegativeAmount;
}

}  // namespace tools
