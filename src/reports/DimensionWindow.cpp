/*
 * Drives a statistics window whose member picker, SQL and drill-down follow the Dimension and
 * texts in its DimensionWindowValues. Conditions enter m_conditions either from ShowConditions or,
 * read from the controls, from ReadConditions. BuildStatQuery then copies them to m_loaded and
 * builds the statement from that copy. The drill-down reads m_loaded, so it keeps to the rows last
 * queried even when the controls have been changed since. Derived windows vary the staff role and
 * the grouping through virtual methods.
 */
#include "reports/DimensionWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include "core/RightCatalogue.h"
#include "platform/grid/BandBuilder.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "reports/AmountColours.h"
#include "reports/StatBands.h"
#include "reports/TFrm_RE_SaleDetail10.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace reports {

DimensionWindow::DimensionWindow(QWidget* owner, const DimensionWindowValues& values)
    : ReportWindow(owner, values.caption, values.caption,
                   {QStringLiteral("开单日期"), QStringLiteral("记账日期")}, QStringLiteral("记账日期："),
                   true),
      m_values(values) {
  CheckBox6 = new QCheckBox(this);
  Label12 = new QLabel(values.memberLabel, this);
  if (values.dimension == Dimension::Counterparty) {
    MemberBox = MakeCompanyBox();
  } else if (values.dimension == Dimension::Staff) {
    MemberBox = new plat::ui::PopupEdit(this);
    MemberBox->setObjectName(QStringLiteral("Box_JBR"));
    auto* lookup = new ui::TFrm_AA_TwoQuery(this);
    lookup->hide();
    MemberBox->SetPopupControl(lookup);
    // Role() is asked when the popup opens. Called directly in this constructor it would give the
    // base answer, Handler, because the derived part does not exist yet.
    connect(MemberBox, &plat::ui::PopupEdit::InitPopup, this, [this, lookup] {
      const QString filter = Role() == StaffRole::Operator ? ui::TFrm_AA_TwoQuery::kOperatorFilter
                                                           : QStringLiteral("jbr_flag=1");
      lookup->OpenTwoQuery(lookup, MemberBox, QStringLiteral("aa_staff"), QStringLiteral("staffid"),
                           QStringLiteral("staffid,tablecode,name,namecode,department_name"), filter);
    });
  } else {
    MemberBox = new plat::ui::PopupEdit(this);
    auto* lookup = new ui::TFrm_AA_OneQuery(this);
    lookup->hide();
    lookup->resize(300, 260);
    MemberBox->SetPopupControl(lookup);
    // The table and key come from m_values, the window's own copy; the constructor's reference may
    // no longer be valid when the popup opens.
    connect(MemberBox, &plat::ui::PopupEdit::InitPopup, this, [this, lookup] {
      lookup->OpenOneQuery(lookup, MemberBox, m_values.lookupTable, m_values.lookupKey, QStringLiteral("*"),
                           QString());
    });
  }
  AddFilterRow(CheckBox6, Label12, MemberBox);
  CB_Filter = AddBottomCheck(values.zeroFilterCaption, true);
  // The quick-range button names the date type it ranges over.
  connect(RadioGroup1, &QButtonGroup::idClicked, this,
          [this](int id) { SpdSelDate->setText(RadioGroup1->button(id)->text() + QStringLiteral("：")); });
}

void DimensionWindow::ShowConditions() {
  // The first load: this month up to today by booking date, every member.
  m_conditions = DimensionFilter{};
  m_conditions.period = PeriodOfControls();
  // The period is switched on whatever PeriodOfControls returned, and dateType 1 selects the
  // second of the two date types given to the base constructor.
  m_conditions.period.on = true;
  m_conditions.period.dateType = 1;
  m_conditions.staffRole = Role();
}

void DimensionWindow::ReadConditions() {
  m_conditions = DimensionFilter{};
  m_conditions.period = PeriodOfControls();
  m_conditions.memberOn = CheckBox6->isChecked();
  m_conditions.memberText = MemberBox->Text();
  m_conditions.memberId = MemberBox->Tag();
  m_conditions.staffRole = Role();
}

ReportStatement DimensionWindow::BuildStatQuery() const {
  // The copy is taken inside a const method, which is why m_loaded is mutable. Without it,
  // DrillConditionOf would use the conditions of an earlier query.
  m_loaded = m_conditions;
  return DimensionStatement(m_values.dimension, m_loaded);
}

// Layout row i describes grid column i, so both must be in the same order. The test for an empty
// grouping keeps a layout row without a field name from being taken as the group column.
void DimensionWindow::ArrangeColumns(const QVector<ui::LayoutRow>& rows) {
  plat::ui::BandBuilder bands(*cxGrid1);
  const QString grouping = GroupingField();
  for (int i = 0; i < rows.size(); ++i) {
    plat::ui::GridColumn& column = cxGrid1->Column(i);
    column.band = StatBandOf(bands, rows[i], m_values.keyBand);
    if (!grouping.isEmpty() && rows[i].field == grouping) column.groupIndex = 0;
  }
}

QString DimensionWindow::ZeroFilter() const {
  return CB_Filter->isChecked() ? kDimensionZeroFilter : QString();
}

void DimensionWindow::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  ColourStatAmounts(cell, style);
}

// A counterparty row is identified by its companyid, a row of the other dimensions by its name, so
// the query has to deliver that field.
QString DimensionWindow::DrillConditionOf(int record) {
  const QString keyField =
      m_values.dimension == Dimension::Counterparty ? QStringLiteral("companyid") : QStringLiteral("name");
  return DimensionDrillCondition(m_values.dimension, m_loaded, RowValue(record, keyField));
}

void DimensionWindow::OpenRow(int record) {
  TFrm_RE_SaleDetail10::ShowDrillDown(this, m_values.drillKind, DrillConditionOf(record));
}

std::optional<ui::ExportRight> DimensionWindow::ExportRightOf() const {
  return ui::ExportRight{m_values.exportRight, core::kRightAdvicePathStaff};
}

}  // namespace reports

#include "moc_DimensionWindow.cpp"
