/*
 * Copies one saved row into a list table as a single edit or append. Fields are matched by name
 * from the list's side, so extra fields of the saved row are ignored.
 */
#include "ui/common/ListRowWriter.h"

#include "platform/dataset/MemTable.h"

namespace ui {
namespace {

class ControlsDisabled {
 public:
  explicit ControlsDisabled(plat::db::MemTable& table) : m_table(table) { m_table.DisableControls(); }
  ~ControlsDisabled() { m_table.EnableControls(); }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  plat::db::MemTable& m_table;
};

}  // namespace

void WriteBackListRow(plat::db::MemTable& list, plat::db::MemTable& saved, bool inPlace) {
  if (!saved.Active() || saved.IsEmpty()) return;  // nothing saved to show
  // Built before Edit or Append, so the controls come back only after Post or Cancel has finished
  // the pending row.
  ControlsDisabled controls(list);
  if (inPlace) {
    list.Edit();
  } else {
    list.Append();
  }
  try {
    for (int i = 0; i < list.FieldCount(); ++i) {
      plat::db::Field& target = list.Fields(i);
      const plat::db::Field* source = saved.FindField(target.FieldName());
      if (source != nullptr) target.SetValue(source->Value());
    }
    list.Post();
  } catch (...) {
    list.Cancel();
    throw;
  }
}

}  // namespace ui
