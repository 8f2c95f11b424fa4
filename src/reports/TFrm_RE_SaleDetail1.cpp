/*
 * Totals income and expense per category over a period and opens the bills behind a total. The
 * controls are read into m_conditions; BuildStatQuery copies that into m_loaded, adds the day
 * split and the date type as they stand at that moment, and builds the statement from the copy. A
 * double role falls to m_loaded: the drill condition of a row is built from it too, so the bill
 * list keeps to the conditions that produced the row even if the controls have changed since.
 */
#include "reports/TFrm_RE_SaleDetail1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>

#include "core/RightCatalogue.h"
#include "platform/grid/BandBuilder.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "reports/AmountColours.h"
#include "reports/StatBands.h"
#include "reports/TFrm_RE_SaleDetail10.h"
#include "ui/common/TFrm_AA_OneQuery.h"

namespace reports {

TFrm_RE_SaleDetail1::TFrm_RE_SaleDetail1(QWidget* owner)
    : ReportWindow(owner, QStringLiteral("收支类别统计"), QStringLiteral("收支类别统计"),
                   {QStringLiteral("开单日期"), QStringLiteral("记账日期")}, QStringLiteral("记账日期："),
                   true) {
  CheckBox6 = new QCheckBox(this);
  Box_JSFS = new plat::ui::PopupEdit(this);
  Box_JSFS->setObjectName(QStringLiteral("Box_JSFS"));
  Frm_AA_OneQuery1 = new ui::TFrm_AA_OneQuery(this);
  Frm_AA_OneQuery1->hide();
  Frm_AA_OneQuery1->resize(300, 260);
  Box_JSFS->SetPopupControl(Frm_AA_OneQuery1);
  connect(Box_JSFS, &plat::ui::PopupEdit::InitPopup, this, [this] {
    Frm_AA_OneQuery1->OpenOneQuery(Frm_AA_OneQuery1, Box_JSFS, QStringLiteral("aa_chargetype"),
                                   QStringLiteral("chargetypeid"), QStringLiteral("*"), QString());
  });
  AddFilterRow(CheckBox6, new QLabel(QStringLiteral("收支类别："), this), Box_JSFS);
  CB_Filter = AddBottomCheck(QStringLiteral("过滤无相关业务的收支类别"), true);
  CheckBox23 = AddSubtotalSwitch(QStringLiteral("类别分组小计"), true);
  CheckBox24 = AddSubtotalSwitch(QStringLiteral("日期分组小计"), false);
}

void TFrm_RE_SaleDetail1::ShowConditions() {
  // Starting from a fresh filter drops any category left from an earlier reading. Date type 1 is
  // the second choice handed to the base class, 记账日期.
  m_conditions = CategoryFilter{};
  m_conditions.period = PeriodOfControls();
  m_conditions.period.on = true;
  m_conditions.period.dateType = 1;
}

void TFrm_RE_SaleDetail1::ReadConditions() {
  m_conditions = CategoryFilter{};
  m_conditions.period = PeriodOfControls();
  // Text in the box counts only while its tick is set; unticked, the category keeps the default of
  // a fresh CategoryFilter.
  if (CheckBox6->isChecked()) m_conditions.category = Box_JSFS->Text();
}

ReportStatement TFrm_RE_SaleDetail1::BuildStatQuery() const {
  // m_loaded is mutable because this const method has to record what it asked for.
  m_loaded = m_conditions;
  // The day split follows the switch and the date type as they stand now.
  m_loaded.byDay = CheckBox24->isChecked();
  // checkedId() is -1 when no button is checked; the date type taken over from m_conditions then
  // stays.
  if (RadioGroup1->checkedId() >= 0) m_loaded.period.dateType = RadioGroup1->checkedId();
  return CategoryStatement(m_loaded);
}

void TFrm_RE_SaleDetail1::ArrangeColumns(const QVector<ui::LayoutRow>& rows) {
  plat::ui::BandBuilder bands(*cxGrid1);
  const bool byType = CheckBox23->isChecked();
  const bool byDay = CheckBox24->isChecked();
  for (int i = 0; i < rows.size(); ++i) {
    const ui::LayoutRow& row = rows[i];
    plat::ui::GridColumn& column = cxGrid1->Column(i);
    column.band = StatBandOf(bands, row, QStringLiteral("收支类别"));
    if (row.field == QStringLiteral("by_typeflag") && byType) column.groupIndex = 0;
    if (row.field == QStringLiteral("by_date")) {
      // The day level moves up when the type level is off: with both switches on the type is level
      // 0 and the day level 1, with the day switch alone the day is level 0.
      if (byDay) column.groupIndex = byType ? 1 : 0;
      column.visible = byDay;
    }
  }
}

bool TFrm_RE_SaleDetail1::GroupsRows() const { return CheckBox23->isChecked(); }

QString TFrm_RE_SaleDetail1::ZeroFilter() const {
  return CB_Filter->isChecked() ? kCategoryZeroFilter : QString();
}

void TFrm_RE_SaleDetail1::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  ColourStatAmounts(cell, style);
}

QString TFrm_RE_SaleDetail1::DrillConditionOf(int record) {
  // The day is read only if the loaded rows were split by day, whatever CheckBox24 says now.
  return CategoryDrillCondition(
      m_loaded, RowValue(record, QStringLiteral("name")).toString(),
      RowValue(record, QStringLiteral("by_s_cnt")).toInt(),
      m_loaded.byDay ? RowValue(record, QStringLiteral("by_date")).toString() : QString());
}

QString TFrm_RE_SaleDetail1::DrillCaptionOf(int record) {
  return TFrm_RE_SaleDetail10::CategoryCaption(RowValue(record, QStringLiteral("by_typeflag")).toString() ==
                                               QStringLiteral("支出"));
}

void TFrm_RE_SaleDetail1::OpenRow(int record) {
  const QString caption = DrillCaptionOf(record);
  // Kind 0 covers income and expense categories alike, so only the caption tells the two apart.
  TFrm_RE_SaleDetail10::ShowDrillDown(this, 0, DrillConditionOf(record), caption);
}

std::optional<ui::ExportRight> TFrm_RE_SaleDetail1::ExportRightOf() const {
  return ui::ExportRight{core::RightCode(15, core::kRightExport), core::kRightAdvicePathStaff};
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail1.cpp"
