#pragma once
// Texts of the row-number indicator column.
#include <QString>

namespace plat::ui {

// Header caption of the indicator column.
inline constexpr char16_t kIndicatorCaption[] = u"序号";

// Text of a group row. levels = grouping levels of the view, level = the
// row's level (0 outer), groupIndex = the group's position among all groups
// of the view (outer and inner, in display order), parentGroupIndex = that of
// its parent group row (or 0 for a top-level group).
//   one level: "(n+1+)"; two levels: "[+]" on the outer level and
//   "(m+)" on the inner, m = groupIndex - parentGroupIndex (or groupIndex when
//   the parent's index is 0); other level counts: "(n+1+)".
QString GroupIndicatorText(int levels, int level, int groupIndex, int parentGroupIndex);

// Text of a data row: its position within its group (or within the view when
// not grouped), counted from 1.
QString DataIndicatorText(int numberInGroup);

}  // namespace plat::ui
