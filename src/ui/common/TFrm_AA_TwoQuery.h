#pragma once
// The drop-down picker of counterparties, staff and linked invoices. Its
// columns follow the table at every opening; the search also looks at codes
// (and for staff at phone, address and remark, for invoices at the invoice
// number); the pick hands over the name (an invoice's bill code) and the key.
#include "ui/common/LookupFrame.h"

namespace ui {

class TFrm_AA_TwoQuery : public LookupFrame {
  Q_OBJECT

 public:
  explicit TFrm_AA_TwoQuery(QWidget* owner = nullptr);

  // Called by a host box's InitPopup: re-targets the frame to `hostBox`,
  // rebuilds the columns for `table` and loads the first page.
  void OpenTwoQuery(QWidget* hostPanel, plat::ui::PopupEdit* hostBox, const QString& table,
                    const QString& keyField, const QString& fieldList, const QString& filter);

  // Adds a read-only column with a centred header: a check box for the
  // administrator flag of the login picker, a currency column in the amount
  // format for an invoice's amounts, text otherwise.
  void AddLookupColumn(const QString& field, const QString& caption, int width);

  // The host filters of the login form's and the staff report's operator pickers.
  static const QString kLoginFilter;
  static const QString kOperatorFilter;

 protected:
  void PrepareOpen() override;
  int PanelWidth() const override;
  bool OffersInactiveRows() const override;
  QString SearchConditionFor(const QString& t) const override;
  bool KeepsTypedText() const override;
  AddRight RightToAdd() const override;
  bool HostAllowsAdd() const override;
};

}  // namespace ui
