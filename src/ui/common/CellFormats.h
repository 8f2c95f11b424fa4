#pragma once
// How grid cells show numbers and coded values: the number formats chosen in
// the settings, the display formats named by the layout rows' format codes,
// and the items of the columns that show a coded integer.
#include <QList>
#include <QString>

#include "platform/grid/GridTypes.h"
#include "ui/common/DisplaySettings.h"

namespace ui {

// Kinds of number: 0 quantity, 1 price, 2 amount.
enum NumberKind : int { kNumberQty = 0, kNumberPrice = 1, kNumberAmount = 2 };

// The format of a kind of number from its decimal places and separator flag:
// with separators "#,##0" / "#,##0.00..." (up to 4 places, prices up to 10),
// more places "#,##.####" (prices "#,##.##########"); without separators the
// same without ",". Any other kind: "0".
QString GetNumberFormat(int kind, const DisplaySettings& settings);
QString GetNumberFormat(int kind);

// The display format of a layout row's format code (d_coldisplayformat):
// "#.##", "#.##########", "#.####" the quantity, price and amount formats;
// "#.#" "#,##0"; the percent, per-mille and further "#.###..." codes "0";
// "x" no format (empty); any other code is a format of its own.
QString GetColumnDisplayFormat(const QString& code, const DisplaySettings& settings);
QString GetColumnDisplayFormat(const QString& code);

// Kinds of coded column.
enum CodeComboKind : int {
  kComboBillSource = 0,
  kComboBillState = 1,
  kComboPrintState = 2,
  kComboVoidMark = 3,
  kComboReceiptPayment = 4,
  kComboBillType = 5,
  kComboInvoiceType = 6,
};

// Appends the value / description / image items of a kind to `items`
// (nothing is removed first; an unknown kind adds nothing).
void FillCodeComboItems(int kind, QList<plat::ui::ImageComboItem>& items);

}  // namespace ui
