/*
 * Parses the text once as a float, for the schemes that go by sign, and once as an integer, for
 * the states. Unknown schemes only make the font bold.
 */
#include "platform/grid/CellFontColor.h"

#include "platform/rtl/Delphi.h"

namespace plat::ui {

void ApplyCellFontColor(CellStyle& style, int scheme, const QString& valueText, const CellColors& colors) {
  double value = 0;
  int state = 0;
  if (!valueText.isEmpty()) {
    if (!rtl::TryStrToFloat(valueText, value)) value = 0;
    state = rtl::StrToIntDef(valueText, 0);
  }
  switch (scheme) {
    case 2:
      style.textColor = value < 0 ? colors.cellColor4 : colors.cellColor5;
      break;
    case 7:
      style.textColor = value > 0 ? BalanceGreen() : (value < 0 ? colors.cellColor4 : colors.cellColor5);
      break;
    case 8:
      style.textColor = value > 0 ? colors.cellColor4 : (value < 0 ? colors.cellColor12 : colors.cellColor5);
      break;
    // "1" gives green, while empty text or "1.5" fails the integer parse and counts as state 0,
    // orange. States outside 0 to 2 keep the colour already in the style.
    case 6:
      if (state == 0) style.textColor = StateOrange();
      if (state == 1) style.textColor = StateGreen();
      if (state == 2) style.textColor = VoidGrey();
      break;
    default:
      break;
  }
  style.bold = true;
}

}  // namespace plat::ui
