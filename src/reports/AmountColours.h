#pragma once
// The amount colours of the statistics grids: a scheme by the sign of a
// non-zero value, and grey for a zero.
#include <QString>

#include "platform/grid/GridTypes.h"

namespace reports {

// Scheme (2 totals, 7 balances, 8 refunds) for a non-zero value; grey for zero.
void ColourAmount(const plat::ui::CellContext& cell, plat::ui::CellStyle& style, int scheme);
// Grey for a zero value only.
void GreyZero(const plat::ui::CellContext& cell, plat::ui::CellStyle& style);

}  // namespace reports
