/*
 * Adapts the shared lookup frame to dictionary tables that have one name column and a mnemonic
 * code. OpenOneQuery passes its arguments on to the base Open, and the overrides then read
 * TableName and HostFilter to choose captions and the add right. PrepareOpen leaves its choice in
 * ItemCaption and ItemKind, from which AddRequest later fills the request for a new entry.
 */
#include "ui/common/TFrm_AA_OneQuery.h"

#include "core/RightCatalogue.h"
#include "platform/grid/DataGrid.h"

namespace ui {

TFrm_AA_OneQuery::TFrm_AA_OneQuery(QWidget* owner) : LookupFrame(owner) {
  setObjectName(QStringLiteral("Frm_AA_OneQuery"));
  plat::ui::GridColumn name;
  name.field = QStringLiteral("name");
  name.width = 165;
  plat::ui::GridColumn code;
  code.field = QStringLiteral("namecode");
  code.width = 90;
  // The order matters: PrepareOpen captions column 0 as the name and column 1 as the mnemonic
  // code.
  cxGrid1->AddColumn(name);
  cxGrid1->AddColumn(code);
}

void TFrm_AA_OneQuery::OpenOneQuery(QWidget* hostPanel, plat::ui::PopupEdit* hostBox, const QString& table,
                                    const QString& keyField, const QString& fieldList,
                                    const QString& filter) {
  Open(hostPanel, hostBox, table, keyField, fieldList, filter);
}

void TFrm_AA_OneQuery::PrepareOpen() {
  struct Dictionary {
    const char16_t* table;
    const char16_t* filter;  // nullptr: any filter
    const char16_t* caption;
    const char16_t* kind;
  };
  // The first matching row wins. Filters are compared as exact text, leading blank included:
  // aa_chargetype with " typeflag=1" gives 类别 and 支出类别, while the same filter without the blank
  // matches no row.
  static const Dictionary dictionaries[] = {
      {u"aa_chargetype", u" typeflag=0", u"类别", u"收入类别"},
      {u"aa_chargetype", u" typeflag=1", u"类别", u"支出类别"},
      {u"aa_chargeaccount", nullptr, u"账户", u"收支账户"},
      {u"aa_chargeitem", nullptr, u"项目", u"业务项目"},
      {u"aa_invoicetype", nullptr, u"类别", u"发票类别"},
  };
  NameFieldName = QStringLiteral("name");
  QString nameCaption = QStringLiteral("名称");
  for (const Dictionary& d : dictionaries) {
    if (TableName != QString::fromUtf16(d.table)) continue;
    if (d.filter != nullptr && HostFilter != QString::fromUtf16(d.filter)) continue;
    ItemCaption = QString::fromUtf16(d.caption);
    ItemKind = QString::fromUtf16(d.kind);
    nameCaption = ItemKind;
    break;
  }
  if (TableName == QStringLiteral("aa_department")) nameCaption = QStringLiteral("部门名称");
  cxGrid1->Column(0).caption = nameCaption;
  cxGrid1->Column(1).caption = QStringLiteral("助记码");
  cxGrid1->ApplyLayout();
}

QString TFrm_AA_OneQuery::SearchConditionFor(const QString& t) const {
  // The outer brackets hold the "or" together when the condition is joined to others with "and".
  return QStringLiteral(" (a.name like '%") + t + QStringLiteral("%' or") +
         QStringLiteral(" a.namecode like '%") + t + QStringLiteral("%')");
}

LookupFrame::AddRight TFrm_AA_OneQuery::RightToAdd() const {
  const int module = TableName == QStringLiteral("aa_department") ? 2 : 1;  // 部门目录 / 系统字典
  return {core::RightCode(module, core::kRightAdd), core::kRightAdvicePathBaseData};
}

LookupAddRequest TFrm_AA_OneQuery::AddRequest() const {
  LookupAddRequest request = LookupFrame::AddRequest();
  request.nameFieldName = NameFieldName;
  request.itemCaption = ItemCaption;
  request.itemKind = ItemKind;
  return request;
}

}  // namespace ui

#include "moc_TFrm_AA_OneQuery.cpp"
