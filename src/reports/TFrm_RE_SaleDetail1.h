#pragma once
// 收支类别统计: income and expense totals per category, optionally per day,
// in the bands 收支类别 / 收入 / 支出; a row opens the bills behind it.
#include "reports/ReportWindow.h"
#include "statements/CategoryStatement.h"

class QCheckBox;

namespace ui {
class TFrm_AA_OneQuery;
}

namespace reports {

class TFrm_RE_SaleDetail1 : public ReportWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail1(QWidget* owner = nullptr);

  QCheckBox* CheckBox6 = nullptr;
  plat::ui::PopupEdit* Box_JSFS = nullptr;
  QCheckBox* CB_Filter = nullptr;
  QCheckBox* CheckBox23 = nullptr;
  QCheckBox* CheckBox24 = nullptr;

  // The condition the bill list of a row gets (the period of the last load).
  QString DrillConditionOf(int record);
  // The caption of the bill list behind a row: by the row's category type.
  QString DrillCaptionOf(int record);

 protected:
  void ReadConditions() override;
  void ShowConditions() override;
  ReportStatement BuildStatQuery() const override;
  void ArrangeColumns(const QVector<ui::LayoutRow>& rows) override;
  bool GroupsRows() const override;
  QString ZeroFilter() const override;
  void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const override;
  void OpenRow(int record) override;
  std::optional<ui::ExportRight> ExportRightOf() const override;

 private:
  CategoryFilter m_conditions;      // from the controls at 统计
  mutable CategoryFilter m_loaded;  // of the last load
  ui::TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;
};

}  // namespace reports
