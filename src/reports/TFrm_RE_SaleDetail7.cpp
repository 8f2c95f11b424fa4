/*
 * Supplies what the invoice ledger adds to LedgerWindow: its own colouring of the amounts, opening
 * a row's invoice by its id and type, and the export right. It passes true to the base where the
 * bill ledger passes false.
 */
#include "reports/TFrm_RE_SaleDetail7.h"

#include "core/RightCatalogue.h"
#include "reports/AmountColours.h"
#include "reports/DocumentViewers.h"

namespace reports {

TFrm_RE_SaleDetail7::TFrm_RE_SaleDetail7(QWidget* owner) : LedgerWindow(owner, true) {}

void TFrm_RE_SaleDetail7::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  // The named fields have to be tested first: their names contain "amt" as well, so the general
  // test at the end would catch them and only grey their zeros.
  if (cell.field == QStringLiteral("by_ws_amt") || cell.field == QStringLiteral("by_wf_amt")) {
    ColourAmount(cell, style, 2);
  } else if (cell.field == QStringLiteral("by_wsf_c_amt")) {
    ColourAmount(cell, style, 7);
  } else if (cell.field == QStringLiteral("by_tk_c_amt")) {
    ColourAmount(cell, style, 8);
  } else if (cell.field.contains(QStringLiteral("amt"))) {
    GreyZero(cell, style);
  }
}

void TFrm_RE_SaleDetail7::OpenRow(int record) {
  OpenInvoiceForReading(this, RowValue(record, QStringLiteral("invoicebillid")).toInt(),
                        RowValue(record, QStringLiteral("billtype")).toInt());
}

std::optional<ui::ExportRight> TFrm_RE_SaleDetail7::ExportRightOf() const {
  return ui::ExportRight{core::RightCode(32, core::kRightExport), core::kRightAdvicePathStaff};
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail7.cpp"
