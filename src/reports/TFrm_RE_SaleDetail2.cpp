#include "reports/TFrm_RE_SaleDetail2.h"

#include "core/RightCatalogue.h"
#include "reports/AmountColours.h"
#include "reports/DocumentViewers.h"

namespace reports {

TFrm_RE_SaleDetail2::TFrm_RE_SaleDetail2(QWidget* owner) : LedgerWindow(owner, false) {}

void TFrm_RE_SaleDetail2::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  static const QStringList totals = {QStringLiteral("by_s_t_amt"), QStringLiteral("by_f_t_amt"),
                                     QStringLiteral("by_c_t_amt"), QStringLiteral("by_fp_t_amt"),
                                     QStringLiteral("by_fp_yj_amt")};
  if (totals.contains(cell.field)) {
    ColourAmount(cell, style, 2);
  } else if (cell.field == QStringLiteral("by_fp_wj_amt")) {
    ColourAmount(cell, style, 7);
  } else if (cell.field.contains(QStringLiteral("amt"))) {
    GreyZero(cell, style);
  }
}

void TFrm_RE_SaleDetail2::OpenRow(int record) {
  OpenBillForReading(this, RowValue(record, QStringLiteral("saleid")).toInt(),
                     RowValue(record, QStringLiteral("billtype")).toInt());
}

std::optional<ui::ExportRight> TFrm_RE_SaleDetail2::ExportRightOf() const {
  return ui::ExportRight{QStringLiteral("0101306"), core::kRightAdvicePathStaff};
}

}  // namespace reports
