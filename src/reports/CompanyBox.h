#pragma once
// The counterparty box of the statistics windows: a read-only drop-down whose
// picker lists the counterparties in use; a pick leaves the name as the text
// and the key as the tag. GUI thread.
class QWidget;

namespace plat::ui {
class PopupEdit;
}

namespace reports {

plat::ui::PopupEdit* MakeCompanyLookupBox(QWidget* owner);

}  // namespace reports
