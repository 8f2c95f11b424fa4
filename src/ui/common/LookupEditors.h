#pragma once
// Which editor the "新增" button of a lookup frame opens, per table. The
// editors live in the base-data layer, which registers them at start-up; a
// frame shows "新增" only for a table that has one.
#include <QString>
#include <memory>

class QWidget;

namespace plat::ui {
class DataGrid;
}

namespace ui {

// What a frame hands to the editor it opens for a new row.
struct LookupAddRequest {
  QWidget* owner = nullptr;                // the frame: owner of the editor window
  plat::ui::DataGrid* listView = nullptr;  // the frame's grid: each saved row is appended to its data set
  QString presetName;                      // the search text, as the new row's name
  // The dictionary the one-column frame shows (the dictionary editor's table,
  // key column, name column, item caption and dictionary title).
  QString tableName;
  QString keyFieldName;
  QString nameFieldName;
  QString itemCaption;
  QString itemKind;
};

class LookupEditorFactory {
 public:
  virtual ~LookupEditorFactory() = default;
  // Shows the editor in add mode, modally, and returns when it is closed.
  virtual void OpenForAdd(const LookupAddRequest& request) = 0;
};

// GUI thread.
class LookupEditors {
 public:
  // Registers (or replaces) the editor of a table; nullptr removes it.
  static void Register(const QString& table, std::shared_ptr<LookupEditorFactory> factory);
  static std::shared_ptr<LookupEditorFactory> Find(const QString& table);
  static void Clear();
};

}  // namespace ui
