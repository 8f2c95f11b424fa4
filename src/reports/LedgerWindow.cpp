/*
 * Runs the bill ledger and the invoice ledger from one class, with m_invoices choosing captions,
 * filters, grouping fields and statements. ShowConditions or ReadConditions fills m_conditions,
 * from which the full query, the first-rows query and the row order are then derived, so one of
 * them has to run before these. Grouping is not part of m_conditions: it is read from its switch
 * and combo box at the moment the columns are arranged.
 */
#include "reports/LedgerWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "ui/common/CellFormats.h"

namespace reports {
namespace {

QComboBox* Choice(QWidget* parent, const QStringList& items, int index) {
  auto* box = new QComboBox(parent);
  box->addItems(items);
  // The index is set after the items, since an empty combo box cannot select one.
  box->setCurrentIndex(index);
  return box;
}

QCheckBox* Ticked(QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setChecked(true);
  return box;
}

}  // namespace

LedgerWindow::LedgerWindow(QWidget* owner, bool invoices)
    : ReportWindow(
          owner, invoices ? QStringLiteral("发票明细账") : QStringLiteral("收支明细账"),
          invoices ? QStringLiteral("发票明细账") : QStringLiteral("收支明细账"),
          {QStringLiteral("开单日期"), invoices ? QStringLiteral("发票日期") : QStringLiteral("记账日期")},
          invoices ? QStringLiteral("发票日期：") : QStringLiteral("记账日期："), false),
      m_invoices(invoices) {
  // A year of a large book takes seconds to read: its first screen shows at once.
  FirstScreenRows = 100;
  CheckBox6 = new QCheckBox(this);
  Box_Company = MakeCompanyBox();
  AddFilterRow(CheckBox6, new QLabel(QStringLiteral("往来单位："), this), Box_Company);
  // This tick has no effect on the query while the type stays at index 0, because AddChoice adds a
  // condition just for 1 and 2.
  CheckBox7 = Ticked(this);
  Box_Type = Choice(
      this,
      invoices ? QStringList{QStringLiteral("全部"), QStringLiteral("收款发票"), QStringLiteral("付款发票")}
               : QStringList{QStringLiteral("全部"), QStringLiteral("收入单"), QStringLiteral("支出单")},
      0);
  AddFilterRow(CheckBox7, new QLabel(QStringLiteral("单据类别："), this), Box_Type);
  CheckBox2 = Ticked(this);
  // The starting index 1 matches the {true, 1} that ShowConditions sets for billState. Change both
  // together, or the controls will show a different filter from the one loaded.
  Box_State = Choice(this, {QStringLiteral("全部"), QStringLiteral("未作废"), QStringLiteral("已作废")}, 1);
  AddFilterRow(CheckBox2, new QLabel(QStringLiteral("单据状态："), this), Box_State);
  // In the invoice ledger CheckBox3 and Box_Refund stay null, so code that uses them must test for
  // that first, as ReadConditions does.
  if (!invoices) {
    CheckBox3 = Ticked(this);
    Box_Refund =
        Choice(this, {QStringLiteral("全部"), QStringLiteral("未退款"), QStringLiteral("已退款")}, 0);
    AddFilterRow(CheckBox3, new QLabel(QStringLiteral("退款标志："), this), Box_Refund);
  }
  CheckBox23 = AddSubtotalSwitch(QStringLiteral("分组小计"), true);
  // The items must keep the order of GroupFields, because the chosen index is looked up there.
  // Index 3, for example, is 收支账户 with jszh_name for bills, but 经办人 with jbr_name for invoices.
  RadioGroup2 = Choice(
      this,
      invoices
          ? QStringList{QStringLiteral("单据类别"), QStringLiteral("发票日期"), QStringLiteral("发票类别"),
                        QStringLiteral("经办人"), QStringLiteral("单位类别"), QStringLiteral("往来单位"),
                        QStringLiteral("业务部门")}
          : QStringList{QStringLiteral("单据类别"), QStringLiteral("记账日期"), QStringLiteral("收支类别"),
                        QStringLiteral("收支账户"), QStringLiteral("经办人"), QStringLiteral("单位类别"),
                        QStringLiteral("往来单位"), QStringLiteral("业务部门"), QStringLiteral("业务项目")},
      0);
  RadioGroup2->setToolTip(QStringLiteral("分组小计类型"));
  // The activated signal fires on a user's choice and not on setCurrentIndex, so setting the index
  // from code does not start a new layout.
  connect(RadioGroup2, &QComboBox::activated, this, &ReportWindow::StartStatLayout);
  auto* groupBox = new QWidget(this);
  auto* groupLayout = new QHBoxLayout(groupBox);
  groupLayout->setContentsMargins(0, 0, 0, 0);
  groupLayout->addWidget(new QLabel(QStringLiteral("分组小计类型："), groupBox));
  // Adding the combo box to this layout makes groupBox its parent in place of the window.
  groupLayout->addWidget(RadioGroup2);
  AddBarWidget(groupBox);
}

QStringList LedgerWindow::GroupFields() const {
  if (m_invoices) {
    return {QStringLiteral("billtype"),       QStringLiteral("actdate"),
            QStringLiteral("fplb_name"),      QStringLiteral("jbr_name"),
            QStringLiteral("by_companytype"), QStringLiteral("by_companyname"),
            QStringLiteral("department_name")};
  }
  return {
      QStringLiteral("billtype"),       QStringLiteral("actdate"),         QStringLiteral("jsfs_name"),
      QStringLiteral("jszh_name"),      QStringLiteral("jbr_name"),        QStringLiteral("by_companytype"),
      QStringLiteral("by_companyname"), QStringLiteral("department_name"), QStringLiteral("ywxm_name")};
}

void LedgerWindow::ShowConditions() {
  m_conditions = LedgerFilter{};
  m_conditions.period = PeriodOfControls();
  m_conditions.period.on = true;
  m_conditions.period.dateType = 1;
  // The type and refund filters are off here although their boxes start ticked; at index 0 both
  // forms give the same query. With state {true, 1} the text becomes " and a.billstate=0".
  m_conditions.billType = {false, 0};
  m_conditions.billState = {true, 1};
  m_conditions.refund = {false, 0};
}

void LedgerWindow::ReadConditions() {
  m_conditions = LedgerFilter{};
  m_conditions.period = PeriodOfControls();
  m_conditions.companyOn = CheckBox6->isChecked();
  m_conditions.companyText = Box_Company->Text();
  m_conditions.companyId = Box_Company->Tag();
  m_conditions.billType = {CheckBox7->isChecked(), Box_Type->currentIndex()};
  m_conditions.billState = {CheckBox2->isChecked(), Box_State->currentIndex()};
  if (CheckBox3) m_conditions.refund = {CheckBox3->isChecked(), Box_Refund->currentIndex()};
}

ReportStatement LedgerWindow::BuildStatQuery() const {
  return m_invoices ? InvoiceLedgerStatement(m_conditions) : BillLedgerStatement(m_conditions);
}

std::optional<ReportStatement> LedgerWindow::BuildFirstRows(int rows) const {
  return LedgerFirstRows(m_invoices, m_conditions, rows);
}

ReportStatement LedgerWindow::FitToLayout(const ReportStatement& statement,
                                          const QStringList& layoutFields) const {
  // Only the field list is replaced to suit the layout; source, conditions and order stay those of
  // the given statement.
  ReportStatement fitted = statement;
  fitted.fields = LedgerFields(m_invoices, layoutFields);
  return fitted;
}

void LedgerWindow::ArrangeColumns(const QVector<ui::LayoutRow>& rows) {
  if (m_invoices) {
    // The type column of invoices reads 收款发票 / 付款发票.
    for (int i = 0; i < rows.size(); ++i) {
      // Only a billtype column with editorKind 3 gets the invoice captions, and its present items
      // are cleared before they are filled in.
      if (rows[i].field != QStringLiteral("billtype") || rows[i].editorKind != 3) continue;
      cxGrid1->Column(i).items.clear();
      ui::FillCodeComboItems(ui::kComboInvoiceType, cxGrid1->Column(i).items);
    }
  }
  if (!CheckBox23->isChecked()) return;
  // value() gives an empty string for an index outside the list, such as -1 when nothing is
  // selected, instead of failing.
  const QString field = GroupFields().value(RadioGroup2->currentIndex());
  for (int i = 0; i < rows.size(); ++i) {
    if (rows[i].field == field) cxGrid1->Column(i).groupIndex = 0;
  }
}

// This reads the same switch as ArrangeColumns, so both agree on whether there is a group column
// to expect.
bool LedgerWindow::GroupsRows() const { return CheckBox23->isChecked(); }

// A ledger lists its rows by the date its heading names (by key within a day),
// with or without groups.
QString LedgerWindow::RowOrder() const {
  // Date type 0 is the first entry of the list given to the base constructor, 开单日期; the other one
  // orders by actdate.
  return m_conditions.period.dateType == 0 ? QStringLiteral("billdate") : QStringLiteral("actdate");
}

}  // namespace reports

#include "moc_LedgerWindow.cpp"
