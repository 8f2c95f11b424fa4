#pragma once
// Writing a saved record back into the list that opened its editor, so that
// the list shows the change without a reload. GUI thread when the list is
// shown by a grid.
namespace plat::db {
class MemTable;
}

namespace ui {

// Appends a row to `list` (or edits its current row when `inPlace`) and sets
// every field of `list` that `saved` also has (same name, any case) to the
// value of `saved`'s current row; fields `saved` lacks keep their value.
// Posts the row. A failure cancels the pending row and is raised again; the
// list's controls are enabled again on every way out. Nothing happens when
// `saved` holds no row.
void WriteBackListRow(plat::db::MemTable& list, plat::db::MemTable& saved, bool inPlace);

}  // namespace ui
