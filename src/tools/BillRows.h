#pragma once
// One sheet row imported as an income or expense bill: the mapped cells
// become the insert lists of ss_sale and the row is stored through the save
// engine exactly as a new bill of the bill window is (code taken from the
// sheet or generated, key, dictionary names, invoice recompute, operation log,
// one transaction per bill).
#include <QString>

#include "tools/ImportContext.h"

namespace tools {

inline const QString kAmountFormatError = QStringLiteral("金额格式错误！");
inline const QString kDateFormatError = QStringLiteral("日期格式错误！");

// The row's message: "" stored; kAmountFormatError or kDateFormatError for a
// cell that is no amount or no date (nothing stored); the engine's message
// ("保存失败！"...) otherwise. Raises when a mapped column is missing from the
// sheet or a look-up fails on the way.
QString ImportBillRow(ImportContext& context, const ImportCellReader& cell);

}  // namespace tools
