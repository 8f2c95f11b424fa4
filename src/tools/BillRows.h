#pragma once
// One sheet row imported as an income or expense bill: the mapped cells
// become the insert lists of ss_sale and the row is stored through the save
// engine exactly as a new bill of the bill window is (code taken from the
// sheet or generated, key, dictionary names, invoice recompute, operation log,
// one transaction per bill).
#include <QString>

#include "records/BillMatches.h"
#include "tools/ImportContext.h"

namespace tools {

inline const QString kAmountFormatError = QStringLiteral("金额格式错误！");
inline const QString kDateFormatError = QStringLiteral(
    "日期格式错误！请写成2026-12-07、2026/12/7或2026年12月7日（可带时间，如2026-12-07 09:30）！");

// What one bill row came to.
struct ImportBillOutcome {
  // "" stored; kAmountFormatError or kDateFormatError for a cell that is no
  // amount or no date (nothing stored); the engine's message ("保存失败！"...)
  // otherwise.
  QString message;
  // A stored row's remark: the code it was stored under ("单据编号【…】"), or
  // both codes when the sheet gave one the book already held.
  QString note;
};

// The bill a row would store, as far as it is compared with the bills of the
// book (type, bill date, amount, counterparty, category, account), and its
// 单据编号 ("" when none); false for a row whose cells would fail it.
bool ImportBillMatchKey(const ImportContext& context, const ImportCellReader& cell,
                        records::BillMatchKey& key, QString& code);

// Imports one row. Raises when a mapped column is missing from the sheet or a
// look-up fails on the way.
ImportBillOutcome ImportBillRow(ImportContext& context, const ImportCellReader& cell);

}  // namespace tools
