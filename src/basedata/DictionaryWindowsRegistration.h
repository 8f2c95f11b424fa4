#pragma once
// The system dictionary window on the ribbon, and the dictionary item editor
// and the counterparty editor as the lookup frames' "新增".
#include <QString>

class QWidget;

namespace plat::ui {
class DataGrid;
}

namespace basedata {

// What an opener hands to the counterparty editor.
struct CounterpartyEditorOpening {
  QWidget* owner = nullptr;
  plat::ui::DataGrid* listView = nullptr;  // its data set receives each stored row
  int editMode = 0;                        // 0 add, 1 edit the current row of listView
  int presetTypeId = 0;                    // category of new entries (0 none)
  QString presetTypeName;
  QString presetName;  // name of the first new entry
};

// Shows the counterparty editor modally and returns when it is closed. GUI thread.
void OpenCounterpartyEditor(const CounterpartyEditorOpening& opening);

// Registers "TFrm_AA_BaseList" (系统字典) with the form registry, the item
// editor for the dictionary tables and the counterparty editor for aa_company
// with the lookup frames. Called once at start-up.
void RegisterDictionaryWindows();

}  // namespace basedata
