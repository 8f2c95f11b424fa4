#include "reports/AmountColours.h"

#include "platform/grid/CellFontColor.h"

namespace reports {
namespace {

bool IsZero(const plat::ui::CellContext& cell) {
  bool ok = false;
  const double v = cell.value.toDouble(&ok);
  return ok && v == 0.0;
}

}  // namespace

void ColourAmount(const plat::ui::CellContext& cell, plat::ui::CellStyle& style, int scheme) {
  if (!IsZero(cell) && !cell.value.isNull()) plat::ui::ApplyCellFontColor(style, scheme, cell.value.toString());
  GreyZero(cell, style);
}

void GreyZero(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
  if (IsZero(cell)) style.textColor = QColor(128, 128, 128);
}

}  // namespace reports
