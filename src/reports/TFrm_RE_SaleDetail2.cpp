/*
 * Supplies what the bill ledger adds to LedgerWindow: bill colouring of the amounts, opening a
 * row's bill by its id and type, and the export right. The false handed to the base sets it apart
 * from the invoice ledger, which passes true.
 */
#include "reports/TFrm_RE_SaleDetail2.h"

#include "core/RightCatalogue.h"
#include "reports/AmountColours.h"
#include "reports/DocumentViewers.h"

namespace reports {

TFrm_RE_SaleDetail2::TFrm_RE_SaleDetail2(QWidget* owner) : LedgerWindow(owner, false) {}

void TFrm_RE_SaleDetail2::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  ColourBillAmounts(cell, style);
}

void TFrm_RE_SaleDetail2::OpenRow(int record) {
  OpenBillForReading(this, RowValue(record, QStringLiteral("saleid")).toInt(),
                     RowValue(record, QStringLiteral("billtype")).toInt());
}

std::optional<ui::ExportRight> TFrm_RE_SaleDetail2::ExportRightOf() const {
  return ui::ExportRight{core::RightCode(13, core::kRightExport), core::kRightAdvicePathStaff};
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail2.cpp"
