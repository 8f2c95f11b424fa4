#pragma once
// Font colour and weight of number and state cells by colour scheme and the
// sign of the cell's value, for the custom-draw callbacks of the lists and
// reports.
#include <QColor>
#include <QString>

#include "platform/grid/GridTypes.h"

namespace plat::ui {

// The configurable colours the schemes use (start-up values by default).
struct CellColors {
  QColor cellColor4 = QColor(0xD3, 0x2F, 0x2F);   // red: negative amounts
  QColor cellColor5 = QColor(0x21, 0x21, 0x21);   // near black
  QColor cellColor12 = QColor(0x2E, 0x7D, 0x32);  // green
};

// Fixed colours of the schemes.
inline QColor BalanceGreen() { return QColor(0x00, 0xA6, 0x53); }
inline QColor StateOrange() { return QColor(0xFA, 0x8C, 0x16); }
inline QColor StateGreen() { return QColor(0x52, 0xC4, 0x1A); }
inline QColor VoidGrey() { return QColor(0x8C, 0x8C, 0x8C); }

// Scheme 2 totals, 7 balances, 8 refunds (by the sign of the value), 6 bill
// state (by the integer state); any scheme makes the font bold. A text that
// is not a number counts as 0.
void ApplyCellFontColor(CellStyle& style, int scheme, const QString& valueText,
                        const CellColors& colors = {});

}  // namespace plat::ui
