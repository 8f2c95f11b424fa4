/*
 * Chooses a statistics band from a layout row's byField alone, so rows with equal keys ask the
 * builder for the same band.
 */
#include "reports/StatBands.h"

#include "platform/grid/BandBuilder.h"
#include "platform/grid/GridStyles.h"
#include "ui/common/LayoutColumns.h"

namespace reports {

int StatBandOf(plat::ui::BandBuilder& bands, const ui::LayoutRow& row, const QString& keyCaption) {
  if (row.byField.isEmpty()) return bands.Top(QString(), {keyCaption, -1, true, plat::ui::styles::kBand1});
  if (row.byField == QStringLiteral("收入")) {
    return bands.Top(row.byField, {row.byField, -1, false, plat::ui::styles::kBand2});
  }
  // The fixed key puts all remaining byField values in one band; the caption passed is still the
  // row's own.
  return bands.Top(QStringLiteral("\x01other"), {row.byField, -1, false, plat::ui::styles::kBand4});
}

}  // namespace reports
