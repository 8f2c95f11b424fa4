#pragma once
// The invoice query window (开票查询 / 收票查询): the issued or received
// invoices, page by page, with the date tree (by entry or invoice date), the
// search bar, edit, void, unvoid, delete, attachments and the operation log.
// No copy, print or export: invoices carry no print count.
#include "bills/DocumentQueryWindow.h"

namespace bills {

class TFrm_SS_InvoiceQuery1 : public DocumentQueryWindow {
  Q_OBJECT

 public:
  // Takes the kind from shell::QueryWindowType (2 issued, any other received).
  explicit TFrm_SS_InvoiceQuery1(QWidget* owner = nullptr);

  // Opens the invoice dialog on a saved invoice; returns its saved flag. The
  // query's own opener, replaceable so that the windows can be driven without
  // a modal loop.
  using InvoiceOpener = std::function<int(QWidget* owner, int invoiceId, int kind)>;
  static void SetInvoiceOpener(InvoiceOpener opener);

 protected:
  DocumentListSql ListSql() const override;
  QString Caption() const override;
  QString LayoutName() const override;
  QStringList SearchItems() const override;
  QString SearchConditionFor(int item, const QString& typed) const override;
  QString RightCode(const QString& operation) const override;
  QString RightsWindowName() const override;
  void OpenDocument(int id, int type) override;
  void CustomizeControls() override;
  void DrawCell(const plat::ui::CellContext& context, plat::ui::CellStyle& style) const override;
};

}  // namespace bills
