#pragma once
// 记账汇总统计: opening, period and closing receipts, payments and invoices per
// counterparty, in the bands 往来单位 / 期初 / 本期 / 期末 with their 收入 and
// 支出 child bands.
#include "reports/ReportWindow.h"
#include "statements/SummaryStatement.h"

class QCheckBox;

namespace reports {

class TFrm_RE_SaleTotal1 : public ReportWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleTotal1(QWidget* owner = nullptr);

  QCheckBox* CheckBox6 = nullptr;
  plat::ui::PopupEdit* Box_Company = nullptr;
  QCheckBox* CB_Filter = nullptr;
  QCheckBox* CheckBox23 = nullptr;

 protected:
  void ReadConditions() override;
  void ShowConditions() override;
  ReportStatement BuildStatQuery() const override;
  void ArrangeColumns(const QVector<ui::LayoutRow>& rows) override;
  bool GroupsRows() const override;
  QString ZeroFilter() const override;
  void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const override;
  std::optional<ui::ExportRight> ExportRightOf() const override;

 private:
  SummaryFilter m_conditions;
};

}  // namespace reports
