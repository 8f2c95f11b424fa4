#pragma once
// The amount colours of the statistics grids: a scheme by the sign of a
// non-zero value, and grey for a zero.
#include <QString>

#include "platform/grid/GridTypes.h"

namespace reports {

// Scheme (2 totals, 7 balances, 8 refunds) for a non-zero value; grey for zero.
void ColourAmount(const plat::ui::CellContext& cell, plat::ui::CellStyle& style, int scheme);
// The amounts of the statistics by category and by dimension: income and
// expense totals, opening balances and balances scheme 2, the difference
// scheme 7, a zero in any other column grey.
void ColourStatAmounts(const plat::ui::CellContext& cell, plat::ui::CellStyle& style);
// The amounts of the bill ledger and its drill-down list: income, expense,
// settled and invoiced totals and the invoiced-with-receipt amount scheme 2,
// the invoiced-without-receipt amount scheme 7, any other zero amount grey.
void ColourBillAmounts(const plat::ui::CellContext& cell, plat::ui::CellStyle& style);
// Grey for a zero value only.
void GreyZero(const plat::ui::CellContext& cell, plat::ui::CellStyle& style);

}  // namespace reports
