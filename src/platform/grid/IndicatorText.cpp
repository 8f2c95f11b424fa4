/*
 * Formats the texts of the indicator column from numbers the caller has already counted, without
 * looking at a model.
 */
#include "platform/grid/IndicatorText.h"

namespace plat::ui {

QString GroupIndicatorText(int levels, int level, int groupIndex, int parentGroupIndex) {
  if (levels == 2) {
    if (level == 0) return QStringLiteral("[+]");
    // With groupIndex 5 and parentGroupIndex 3 this gives "(2+)".
    const int m = parentGroupIndex == 0 ? groupIndex : groupIndex - parentGroupIndex;
    return QStringLiteral("(%1+)").arg(m);
  }
  return QStringLiteral("(%1+)").arg(groupIndex + 1);
}

QString DataIndicatorText(int numberInGroup) { return QString::number(numberInGroup); }

}  // namespace plat::ui
