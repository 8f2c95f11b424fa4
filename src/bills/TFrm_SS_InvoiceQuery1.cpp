/*
 * Fits the common document query window to invoices: it supplies the tables, captions, rights
 * prefix and search conditions, and the base runs the list with them. The kind is settled at
 * construction from shell::QueryWindowType, and everything that differs between the two kinds
 * follows BillKind. A chosen row goes through OpenDocument to the invoice dialog, or to the
 * replacement opener, and a saved change reloads that row.
 */
#include "bills/TFrm_SS_InvoiceQuery1.h"

#include <QAction>
#include <QRadioButton>
#include <QToolButton>

#include "bills/InvoiceSearch.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "core/Globals.h"
#include "platform/grid/CellFontColor.h"
#include "shell/ShellGlobals.h"

namespace bills {
namespace {

// A function-local static, built at first use; it stays empty until SetInvoiceOpener fills it, and
// an empty one means the real dialog.
TFrm_SS_InvoiceQuery1::InvoiceOpener& OpenerSlot() {
  static TFrm_SS_InvoiceQuery1::InvoiceOpener opener;
  return opener;
}

}  // namespace

TFrm_SS_InvoiceQuery1::TFrm_SS_InvoiceQuery1(QWidget* owner)
    : DocumentQueryWindow(owner, shell::QueryWindowType == 2 ? 0 : 1, 1) {
  setObjectName(QStringLiteral("Frm_SS_InvoiceQuery1"));
  // Called here and not in the base's constructor, where virtual calls would not yet reach the
  // overrides of this class.
  FormShow();
}

void TFrm_SS_InvoiceQuery1::SetInvoiceOpener(InvoiceOpener opener) { OpenerSlot() = std::move(opener); }

DocumentListSql TFrm_SS_InvoiceQuery1::ListSql() const {
  return {core::InvoiceListFrom, core::InvoiceListFields, QStringLiteral("ss_invoicebill"),
          QStringLiteral("invoicebillid")};
}

QString TFrm_SS_InvoiceQuery1::Caption() const {
  return BillKind == 0 ? QStringLiteral("开票查询") : QStringLiteral("收票查询");
}

QString TFrm_SS_InvoiceQuery1::LayoutName() const {
  return BillKind == 0 ? QStringLiteral("开票查询主项") : QStringLiteral("收票查询主项");
}

QStringList TFrm_SS_InvoiceQuery1::SearchItems() const { return InvoiceSearchItems(); }

QString TFrm_SS_InvoiceQuery1::SearchConditionFor(int item, const QString& typed) const {
  return InvoiceSearchCondition(item, typed);
}

QString TFrm_SS_InvoiceQuery1::RightCode(const QString& operation) const {
  return (BillKind == 0 ? QStringLiteral("01028") : QStringLiteral("01030")) + operation;
}

QString TFrm_SS_InvoiceQuery1::RightsWindowName() const { return Caption(); }

void TFrm_SS_InvoiceQuery1::OpenDocument(int id, int type) {
  const InvoiceOpener& opener = OpenerSlot();
  // The dialog is opened with edit mode 1 and view-only 0, so the invoice can be changed.
  const int saved = opener ? opener(this, id, type) : TFrm_SS_InvoiceInfo1::OpenInvoice(this, id, 1, 0, type);
  if (saved != 0) StartRefreshRow(id);
}

void TFrm_SS_InvoiceQuery1::CustomizeControls() {
  // The tree dates by entry (开单, the default) or by the invoice's own date.
  RadioButton2->setText(QStringLiteral("发票"));
  RadioButton1->setChecked(true);
  SpeedButton19->hide();
  N11->setVisible(false);
  N13->setVisible(false);
}

void TFrm_SS_InvoiceQuery1::DrawCell(const plat::ui::CellContext& context, plat::ui::CellStyle& style) const {
  const QString field = context.field.toLower();
  // A cell showing 0 keeps the base's drawing, so only real amounts get a font colour here.
  if (context.text != QLatin1String("0")) {
    if (field == QLatin1String("yj_amt")) {
      plat::ui::ApplyCellFontColor(style, 2, context.value.toString());
    } else if (field == QLatin1String("wj_amt")) {
      plat::ui::ApplyCellFontColor(style, 7, context.value.toString());
    } else if (field == QLatin1String("tk_amt")) {
      plat::ui::ApplyCellFontColor(style, 8, context.value.toString());
    }
  }
  // The amount, the state, the voided row and the zero amounts as every document list draws them.
  DocumentQueryWindow::DrawCell(context, style);
}

}  // namespace bills

#include "moc_TFrm_SS_InvoiceQuery1.cpp"
