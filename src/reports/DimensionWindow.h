#pragma once
// The frame of the statistics by one dimension (accounts, business items,
// staff, departments, counterparties): the period, the member box with its
// tick box, the zero filter, the bands member / 收入 / 支出, the amount
// colours, the bill list behind a row and the export right of the window.
#include "reports/ReportWindow.h"
#include "statements/DimensionStatement.h"

class QCheckBox;
class QLabel;

namespace reports {

struct DimensionWindowValues {
  Dimension dimension;
  QString caption;            // also the layout name
  QString memberLabel;        // "收支账户："
  QString keyBand;            // caption of the fixed member band
  QString zeroFilterCaption;  // "过滤无相关业务的收支账户"
  QString exportRight;        // "0101606"
  int drillKind;              // kind of the bill list behind a row
  QString lookupTable;        // the single-name dictionary picked from (one-column picker)
  QString lookupKey;
};

class DimensionWindow : public ReportWindow {
  Q_OBJECT
 public:
  DimensionWindow(QWidget* owner, const DimensionWindowValues& values);

  QCheckBox* CheckBox6 = nullptr;
  QLabel* Label12 = nullptr;
  plat::ui::PopupEdit* MemberBox = nullptr;
  QCheckBox* CB_Filter = nullptr;

  const DimensionWindowValues& Values() const { return m_values; }
  // The conditions of the last load.
  const DimensionFilter& LoadedFilter() const { return m_loaded; }
  // The condition the bill list of a row gets (the period of the last load).
  QString DrillConditionOf(int record);

 protected:
  void ReadConditions() override;
  void ShowConditions() override;
  ReportStatement BuildStatQuery() const override;
  void ArrangeColumns(const QVector<ui::LayoutRow>& rows) override;
  bool GroupsRows() const override { return !GroupingField().isEmpty(); }
  QString ZeroFilter() const override;
  void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const override;
  void OpenRow(int record) override;
  std::optional<ui::ExportRight> ExportRightOf() const override;

  // The staff role the window counts by (staff statistics only).
  virtual StaffRole Role() const { return StaffRole::Handler; }
  // The field the rows are grouped by; empty: no grouping.
  virtual QString GroupingField() const { return {}; }

 private:
  DimensionWindowValues m_values;
  DimensionFilter m_conditions;      // from the controls at 统计
  mutable DimensionFilter m_loaded;  // of the last load
};

}  // namespace reports
