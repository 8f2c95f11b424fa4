/*
 * Turns integer codes into enum values by range check: editor code 12 becomes Text, summary code 0
 * or 6 becomes Average.
 */
#include "platform/grid/GridTypes.h"

namespace plat::ui {

ColumnEditorKind EditorKindFromCode(int code) {
  if (code < 0 || code > static_cast<int>(ColumnEditorKind::ButtonEdit)) return ColumnEditorKind::Text;
  return static_cast<ColumnEditorKind>(code);
}

SummaryKind SummaryKindFromCode(int code) {
  if (code >= static_cast<int>(SummaryKind::Count) && code <= static_cast<int>(SummaryKind::Sum))
    return static_cast<SummaryKind>(code);
  return SummaryKind::Average;
}

}  // namespace plat::ui
