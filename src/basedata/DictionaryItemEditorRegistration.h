#pragma once
// The dictionary item editor as the "新增" of the one-column lookup frames:
// every single-name dictionary table opens TFrm_AA_BaseEdit1 in add mode.
#include <QString>

namespace plat::ui {
class DataGrid;
}
class QWidget;

namespace basedata {

// Opens the editor modally and returns when it is closed. editMode 0 adds, 1
// edits the current row of `listView`; each stored entry goes into the data
// set `listView` shows. GUI thread.
struct DictionaryEditorOpening {
  QWidget* owner = nullptr;
  plat::ui::DataGrid* listView = nullptr;
  int editMode = 0;
  QString tableName;
  QString nameField = QStringLiteral("name");
  QString keyField;
  QString fieldLabel;
  QString kindCaption;
  QString initialName;
};
void OpenDictionaryItemEditor(const DictionaryEditorOpening& opening);

// Registers the editor with the lookup frames for aa_chargetype,
// aa_chargeaccount, aa_chargeitem, aa_invoicetype and aa_remark. Called once at
// start-up.
void RegisterDictionaryItemEditor();

}  // namespace basedata
