#pragma once
// The bill list behind a row of a statistics window, shown modally: the
// bills of the condition its opener hands over, grouped by bill type; a row
// opens its bill for reading.
#include "reports/ReportWindow.h"

class QCheckBox;

namespace reports {

class TFrm_RE_SaleDetail10 : public ReportWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail10(QWidget* owner = nullptr);

  // 0 收支类别, 1 收支账户, 2 员工, 3 往来单位, 4 部门, 5 业务项目.
  int DrillKind = 0;
  // " and ..." over the aliases of the bill list (a the bill).
  QString DrillCondition;
  // The caption when it differs from the kind's (the bills of an expense
  // category); the layout is still stored under the kind's.
  QString DrillCaption;

  QCheckBox* CB_Group = nullptr;

  // Caption and layout name of a kind.
  static QString CaptionOf(int drillKind);
  // The caption of the bills behind a category row: 收入类别明细表 or 支出类别明细表.
  static QString CategoryCaption(bool expense);
  // Creates the list, runs it modally and ends it; `caption` empty: the kind's.
  static void ShowDrillDown(QWidget* owner, int drillKind, const QString& condition,
                            const QString& caption = {});

 protected:
  void ReadConditions() override {}
  void ShowConditions() override;
  ReportStatement BuildStatQuery() const override;
  void ArrangeColumns(const QVector<ui::LayoutRow>& rows) override;
  bool GroupsRows() const override;
  void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const override;
  void OpenRow(int record) override;
  std::optional<ui::ExportRight> ExportRightOf() const override;
};

}  // namespace reports
