/*
 * Supplies what ReportWindow needs for this report: the filter controls, the statement, the column
 * bands, the row filter, the cell colours and the export right. ShowConditions and ReadConditions
 * both rebuild m_conditions from the controls, and BuildStatQuery reads only that copy, so a
 * control changed later does not reach the statement until one of them runs again. The subtotal
 * and zero-row switches stay outside the copy; ArrangeColumns, GroupsRows and ZeroFilter ask their
 * check boxes when called.
 */
#include "reports/TFrm_RE_SaleTotal1.h"

#include <QCheckBox>
#include <QLabel>

#include "core/RightCatalogue.h"
#include "platform/grid/BandBuilder.h"
#include "platform/grid/CellFontColor.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/ui/PopupEdit.h"
#include "reports/AmountColours.h"

namespace reports {

TFrm_RE_SaleTotal1::TFrm_RE_SaleTotal1(QWidget* owner)
    : ReportWindow(owner, QStringLiteral("记账汇总统计"), QStringLiteral("记账汇总统计"),
                   {QStringLiteral("开单日期"), QStringLiteral("记账/发票日期")},
                   QStringLiteral("记账/发票："), true) {
  CheckBox1->setEnabled(false);  // the period always applies
  CheckBox6 = new QCheckBox(this);
  Box_Company = MakeCompanyBox();
  AddFilterRow(CheckBox6, new QLabel(QStringLiteral("往来单位："), this), Box_Company);
  CB_Filter = AddBottomCheck(QStringLiteral("过滤无相关业务的往来单位"), true);
  CheckBox23 = AddSubtotalSwitch(QStringLiteral("分组小计"), false);
}

void TFrm_RE_SaleTotal1::ShowConditions() {
  // Starting from an empty filter drops the counterparty condition of an earlier run; unlike
  // ReadConditions, this method does not fill it again.
  m_conditions = SummaryFilter{};
  m_conditions.period = PeriodOfControls();
  // Set after the controls are read, so the date type is 1 whatever they show.
  m_conditions.period.dateType = 1;
}

void TFrm_RE_SaleTotal1::ReadConditions() {
  m_conditions = SummaryFilter{};
  m_conditions.period = PeriodOfControls();
  // The constructor disables CheckBox1, so the period is switched on here whatever that box holds.
  m_conditions.period.on = true;
  m_conditions.companyOn = CheckBox6->isChecked();
  m_conditions.companyText = Box_Company->Text();
  m_conditions.companyId = Box_Company->Tag();
}

ReportStatement TFrm_RE_SaleTotal1::BuildStatQuery() const { return SummaryStatement(m_conditions); }

void TFrm_RE_SaleTotal1::ArrangeColumns(const QVector<ui::LayoutRow>& rows) {
  plat::ui::BandBuilder bands(*cxGrid1);
  static const QStringList periods = {QStringLiteral("期初"), QStringLiteral("本期"), QStringLiteral("期末")};
  // Layout row i describes grid column i, so both must keep the same order.
  for (int i = 0; i < rows.size(); ++i) {
    const ui::LayoutRow& row = rows[i];
    plat::ui::GridColumn& column = cxGrid1->Column(i);
    if (row.byField.isEmpty()) {
      column.band = bands.Top(QString(), {QStringLiteral("往来单位"), -1, true, plat::ui::styles::kBand1});
    } else if (periods.contains(row.byField)) {
      const int period = bands.Top(row.byField, {row.byField, -1, false, plat::ui::styles::kBand2});
      // groupFooterFormat serves as the child band's caption here. Under 本期, a row with 收入 gets
      // the child key 收入, while a row with 支出 gets the one key shared by everything else in that
      // period.
      const QString child = row.groupFooterFormat == QStringLiteral("收入") ? QStringLiteral("收入")
                                                                            : QStringLiteral("\x01other");
      column.band =
          bands.Child(period, child, {row.groupFooterFormat, period, false, plat::ui::styles::kBand4});
    }
    // GroupsRows reads the same box, so the grouping column and its answer change together.
    if (CheckBox23->isChecked() && row.field == QStringLiteral("by_companytype")) column.groupIndex = 0;
  }
}

bool TFrm_RE_SaleTotal1::GroupsRows() const { return CheckBox23->isChecked(); }

QString TFrm_RE_SaleTotal1::ZeroFilter() const {
  return CB_Filter->isChecked() ? SummaryZeroFilter() : QString();
}

void TFrm_RE_SaleTotal1::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  if (cell.field == QStringLiteral("by_bq_sk_t_amt") || cell.field == QStringLiteral("by_bq_fk_t_amt")) {
    ColourAmount(cell, style, 2);
  } else if (cell.field == QStringLiteral("by_qm_sr_c_amt") ||
             cell.field == QStringLiteral("by_qm_zc_c_amt")) {
    ColourAmount(cell, style, 7);
  } else if (cell.field == QStringLiteral("by_qm_sr_prompt") ||
             cell.field == QStringLiteral("by_qm_zc_prompt")) {
    const QString text = cell.value.toString();
    // An empty prompt keeps the style it came with, without the bold face.
    if (!text.isEmpty()) {
      style.textColor = text.contains(QStringLiteral("小于")) ? QColor(0, 128, 0) : QColor(255, 0, 255);
      style.bold = true;
    }
  } else {
    GreyZero(cell, style);
  }
}

std::optional<ui::ExportRight> TFrm_RE_SaleTotal1::ExportRightOf() const {
  return ui::ExportRight{core::RightCode(31, core::kRightExport), core::kRightAdvicePathStaff};
}

}  // namespace reports

#include "moc_TFrm_RE_SaleTotal1.cpp"
