/*
 * Picks the text colour of amount cells from the column name and the value. The two column
 * functions choose a scheme and pass it to ColourAmount, which colours non-zero values and leaves
 * zeros to GreyZero.
 */
#include "reports/AmountColours.h"

#include <QStringList>

#include "platform/grid/CellFontColor.h"

namespace reports {
namespace {

bool IsZero(const plat::ui::CellContext& cell) {
  bool ok = false;
  const double v = cell.value.toDouble(&ok);
  // The ok test keeps text that is no number, which converts to 0.0, from counting as zero.
  return ok && v == 0.0;
}

}  // namespace

void ColourAmount(const plat::ui::CellContext& cell, plat::ui::CellStyle& style, int scheme) {
  if (!IsZero(cell) && !cell.value.isNull())
    plat::ui::ApplyCellFontColor(style, scheme, cell.value.toString());
  GreyZero(cell, style);
}

void ColourStatAmounts(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
  static const QStringList totals = {QStringLiteral("by_s_t_amt"), QStringLiteral("by_f_t_amt"),
                                     QStringLiteral("by_qc_amt"), QStringLiteral("by_b_amt")};
  if (totals.contains(cell.field)) {
    ColourAmount(cell, style, 2);
  } else if (cell.field == QStringLiteral("by_c_t_amt")) {
    ColourAmount(cell, style, 7);
  } else {
    GreyZero(cell, style);
  }
}

void ColourBillAmounts(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
  // Here by_c_t_amt has scheme 2, while ColourStatAmounts gives it scheme 7.
  static const QStringList totals = {QStringLiteral("by_s_t_amt"), QStringLiteral("by_f_t_amt"),
                                     QStringLiteral("by_c_t_amt"), QStringLiteral("by_fp_t_amt"),
                                     QStringLiteral("by_fp_yj_amt")};
  if (totals.contains(cell.field)) {
    ColourAmount(cell, style, 2);
  } else if (cell.field == QStringLiteral("by_fp_wj_amt")) {
    ColourAmount(cell, style, 7);
  } else if (cell.field.contains(QStringLiteral("amt"))) {
    // Limits the grey to columns with "amt" in their name, so a zero count keeps its style.
    GreyZero(cell, style);
  }
}

void GreyZero(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
  if (IsZero(cell)) style.textColor = QColor(128, 128, 128);
}

}  // namespace reports
