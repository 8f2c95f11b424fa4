#pragma once
// 收支明细账: the bills of a period with their filters; a row opens its bill for reading.
#include "reports/LedgerWindow.h"

namespace reports {

class TFrm_RE_SaleDetail2 : public LedgerWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail2(QWidget* owner = nullptr);

 protected:
  void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const override;
  void OpenRow(int record) override;
  std::optional<ui::ExportRight> ExportRightOf() const override;
};

}  // namespace reports
