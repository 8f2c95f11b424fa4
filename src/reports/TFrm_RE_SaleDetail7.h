#pragma once
// 发票明细账: the invoices of a period with their filters; a row opens its invoice for reading.
#include "reports/LedgerWindow.h"

namespace reports {

class TFrm_RE_SaleDetail7 : public LedgerWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail7(QWidget* owner = nullptr);

 protected:
  void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const override;
  void OpenRow(int record) override;
  std::optional<ui::ExportRight> ExportRightOf() const override;
};

}  // namespace reports
