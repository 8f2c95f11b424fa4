/*
 * Builds a drop-down with a hidden picker attached, both children of the owner, and has the picker
 * query aa_company whenever the box signals InitPopup.
 */
#include "reports/CompanyBox.h"

#include "platform/ui/PopupEdit.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace reports {

plat::ui::PopupEdit* MakeCompanyLookupBox(QWidget* owner) {
  auto* box = new plat::ui::PopupEdit(owner);
  box->setObjectName(QStringLiteral("Box_Company"));
  auto* lookup = new ui::TFrm_AA_TwoQuery(owner);
  lookup->hide();
  // With the owner as context, Qt drops this connection when the owner is destroyed.
  QObject::connect(box, &plat::ui::PopupEdit::InitPopup, owner, [box, lookup] {
    lookup->OpenTwoQuery(lookup, box, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                         QStringLiteral("*"), QString());
  });
  box->SetPopupControl(lookup);
  return box;
}

}  // namespace reports
