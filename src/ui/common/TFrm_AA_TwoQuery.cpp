/*
 * Adapts the shared lookup frame to tables searched by name and code, with a column set for each
 * kind of table. OpenTwoQuery hands its arguments to the base Open; PrepareOpen then rebuilds the
 * grid from TableName and HostFilter. The same two members steer the panel width, the search
 * condition and whether adding is offered, so they must be set before the overrides run. The login
 * and operator pickers are recognised by the exact text of their filters.
 */
#include "ui/common/TFrm_AA_TwoQuery.h"

#include "core/RightCatalogue.h"
#include "platform/grid/DataGrid.h"
#include "ui/common/CellFormats.h"

namespace ui {
namespace {

const QString kCompany = QStringLiteral("aa_company");
const QString kStaff = QStringLiteral("aa_staff");
const QString kInvoice = QStringLiteral("ss_invoicebill");

// " a.<field> like '%t%'" pieces joined by " or".
QString AnyLike(const QStringList& fields, const QString& t) {
  // Every piece starts with a blank, so the result does too: name and namecode with t = ab give "
  // a.name like '%ab%' or a.namecode like '%ab%'".
  QStringList parts;
  for (const QString& field : fields)
    parts << QStringLiteral(" a.") + field + QStringLiteral(" like '%") + t + "%'";
  return parts.join(QStringLiteral(" or"));
}

}  // namespace

// The extra 9=9 is true for every row and selects nothing different; it makes this text differ
// from kOperatorFilter, so that comparing HostFilter tells the two pickers apart.
const QString TFrm_AA_TwoQuery::kLoginFilter = QStringLiteral("loginflag=1 and 9=9");
const QString TFrm_AA_TwoQuery::kOperatorFilter = QStringLiteral("loginflag=1");

TFrm_AA_TwoQuery::TFrm_AA_TwoQuery(QWidget* owner) : LookupFrame(owner) {
  setObjectName(QStringLiteral("Frm_AA_TwoQuery"));
  AddLookupColumn(QStringLiteral("tablecode"), QString(), 90);
  AddLookupColumn(QStringLiteral("name"), QString(), 165);
}

void TFrm_AA_TwoQuery::OpenTwoQuery(QWidget* hostPanel, plat::ui::PopupEdit* hostBox, const QString& table,
                                    const QString& keyField, const QString& fieldList,
                                    const QString& filter) {
  Open(hostPanel, hostBox, table, keyField, fieldList, filter);
}

void TFrm_AA_TwoQuery::AddLookupColumn(const QString& field, const QString& caption, int width) {
  plat::ui::GridColumn column;
  column.field = field;
  column.caption = caption;
  column.width = width;
  column.readOnly = true;
  // The editor kind is fixed while the column is added, so TableName and HostFilter must already
  // be those of the current opening. For invoices the "amt" test catches t_amt and wj_amt.
  if (field == QStringLiteral("gly_flag") && HostFilter == kLoginFilter) {
    column.kind = plat::ui::ColumnEditorKind::CheckBox;
  } else if (TableName == kInvoice && field.contains(QStringLiteral("amt"))) {
    column.kind = plat::ui::ColumnEditorKind::Currency;
    column.displayFormat = GetNumberFormat(kNumberAmount);
  }
  cxGrid1->AddColumn(column);
}

void TFrm_AA_TwoQuery::PrepareOpen() {
  struct Column {
    const char16_t* field;
    const char16_t* caption;
  };
  static const Column company[] = {
      {u"tablecode", u"往来单位编号"}, {u"name", u"往来单位名称"}, {u"namecode", u"助记码"}};
  static const Column staff[] = {
      {u"tablecode", u"员工编号"}, {u"name", u"员工姓名"}, {u"namecode", u"助记码"}};
  static const Column invoice[] = {{u"billcode", u"发票单号"},  {u"billdate", u"开票日期"},
                                   {u"t_amt", u"开票金额"},     {u"wj_amt", u"未收付金额"},
                                   {u"fplb_name", u"发票类别"}, {u"fplb_no", u"发票号码"}};
  static const Column other[] = {{u"name", u"名称"}, {u"namecode", u"助记码"}};
  // Taking the array by reference keeps its length, so one lambda serves the sets of two, three
  // and six columns.
  auto add = [this](const auto& columns) {
    for (const Column& c : columns)
      AddLookupColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.caption), 100);
  };
  cxGrid1->BeginUpdate();
  // The constructor's columns and those of an earlier opening go first; otherwise the new set
  // would be appended to them.
  cxGrid1->ClearColumns();
  if (TableName == kCompany) {
    add(company);
  } else if (TableName == kStaff) {
    add(staff);
    if (HostFilter == kLoginFilter)
      AddLookupColumn(QStringLiteral("gly_flag"), QStringLiteral("管理员"), 100);
  } else if (TableName == kInvoice) {
    add(invoice);
  } else {
    add(other);
  }
  cxGrid1->EndUpdate();
}

int TFrm_AA_TwoQuery::PanelWidth() const {
  return TableName == kCompany || TableName == kInvoice ? 600 : 400;
}

bool TFrm_AA_TwoQuery::OffersInactiveRows() const { return TableName == kInvoice; }

QString TFrm_AA_TwoQuery::SearchConditionFor(const QString& t) const {
  // Two brackets open here and one closes, so each user of this text must add the last one. For a
  // company and t = ab the whole reads " ((a.name like '%ab%' or a.namecode like '%ab%') or
  // a.tablecode like '%ab%')".
  const QString nameOrCode = QStringLiteral(" ((a.name like '%") + t +
                             QStringLiteral("%' or a.namecode like '%") + t + QStringLiteral("%') or");
  if (TableName == kCompany) return nameOrCode + AnyLike({QStringLiteral("tablecode")}, t) + QLatin1Char(')');
  if (TableName == kStaff) {
    return nameOrCode +
           AnyLike({QStringLiteral("tablecode"), QStringLiteral("phone"), QStringLiteral("adr"),
                    QStringLiteral("remark")},
                   t) +
           QLatin1Char(')');
  }
  if (TableName == kInvoice) {
    // mid(1) drops the leading blank that AnyLike puts before its first piece, so the text begins
    // " (a.billcode".
    return QStringLiteral(" (") + AnyLike({QStringLiteral("billcode"), QStringLiteral("fplb_no")}, t).mid(1) +
           QLatin1Char(')');
  }
  return QStringLiteral(" (") + AnyLike({QStringLiteral("name"), QStringLiteral("namecode")}, t).mid(1) +
         QLatin1Char(')');
}

bool TFrm_AA_TwoQuery::KeepsTypedText() const { return TableName != kStaff; }

LookupFrame::AddRight TFrm_AA_TwoQuery::RightToAdd() const {
  // Every table except aa_staff falls to module 5; for invoices HostAllowsAdd refuses adding
  // anyway.
  const int module = TableName == kStaff ? 3 : 5;  // 员工目录 / 往来单位目录
  return {core::RightCode(module, core::kRightAdd), core::kRightAdvicePathBaseData};
}

bool TFrm_AA_TwoQuery::HostAllowsAdd() const {
  return TableName != kInvoice && HostFilter != kLoginFilter && HostFilter != kOperatorFilter;
}

}  // namespace ui

#include "moc_TFrm_AA_TwoQuery.cpp"
