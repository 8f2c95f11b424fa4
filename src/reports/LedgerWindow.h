#pragma once
// The frame of the two ledgers (收支明细账 and 发票明细账): period,
// counterparty, type, state (and for bills the refund flag) filters, each with
// its own tick box, and grouping by the field chosen in "分组小计类型".
#include "reports/ReportWindow.h"
#include "statements/LedgerStatement.h"

class QCheckBox;
class QComboBox;

namespace reports {

class LedgerWindow : public ReportWindow {
  Q_OBJECT
 public:
  LedgerWindow(QWidget* owner, bool invoices);

  QCheckBox* CheckBox6 = nullptr;
  plat::ui::PopupEdit* Box_Company = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QComboBox* Box_Type = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QComboBox* Box_State = nullptr;
  QCheckBox* CheckBox3 = nullptr;  // bills only
  QComboBox* Box_Refund = nullptr;
  QCheckBox* CheckBox23 = nullptr;
  QComboBox* RadioGroup2 = nullptr;

  // The grouping field of each "分组小计类型" item.
  QStringList GroupFields() const;

 protected:
  void ReadConditions() override;
  void ShowConditions() override;
  ReportStatement BuildStatQuery() const override;
  std::optional<ReportStatement> BuildFirstRows(int rows) const override;
  ReportStatement FitToLayout(const ReportStatement& statement,
                              const QStringList& layoutFields) const override;
  void ArrangeColumns(const QVector<ui::LayoutRow>& rows) override;
  bool GroupsRows() const override;
  QString RowOrder() const override;

  bool m_invoices;
  LedgerFilter m_conditions;
};

}  // namespace reports
