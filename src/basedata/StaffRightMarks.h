#pragma once
// The marks of the staff editor's rights grid: one cell per module (rows 1 to
// 32) and operation (columns 2 to 9), each granted or not, together with the
// mark as loaded (or as last staged) and whether the cell now differs from it.
// Each editor keeps its own marks. Staging turns the changed cells into
// appended and deleted rows of the rights table (xt_authoritydetail), whose
// change log the staff save sends as detail rows.
#include <QString>
#include <array>

#include "core/RightCatalogue.h"

namespace plat::db {
class MemTable;
}

namespace basedata {

// The mark a granted cell shows.
inline const QString RightMark = QStringLiteral("√");

class StaffRightMarks {
 public:
  static constexpr int kRows = core::kRightModuleCount;    // modules 1..32
  static constexpr int kFirstColumn = core::kRightBrowse;  // operation 02
  static constexpr int kLastColumn = core::kRightUnvoid;   // operation 09

  // Every cell empty and unchanged.
  void Reset();
  // Marks (as current and as loaded) the codes of the rows' `tablecode`. A code
  // of another group, module or operation, or one that is not made of digits,
  // marks nothing; its row is left alone.
  void Load(plat::db::MemTable& rights);

  static bool IsCell(int row, int column);
  bool Marked(int row, int column) const;
  bool Changed(int row, int column) const;
  // Sets a cell; it counts as changed while it differs from its loaded mark.
  // Cells outside the grid are ignored.
  void Set(int row, int column, bool granted);
  void Toggle(int row, int column) { Set(row, column, !Marked(row, column)); }

  // Cells changed to granted and to revoked; true when there is any.
  bool CountRightChanges(int* added = nullptr, int* removed = nullptr) const;
  // For every changed cell: a granted code gets an appended row (only
  // tablecode set) unless one with that code is there; a revoked code's row is
  // deleted. The cells then count as loaded. `rights` must be open.
  void StageRightChanges(plat::db::MemTable& rights);

 private:
  struct Cell {
    bool marked = false;
    bool loaded = false;
  };
  static int Index(int row, int column) { return (row - 1) * 8 + (column - kFirstColumn); }
  std::array<Cell, kRows * 8> m_cells{};
};

}  // namespace basedata
