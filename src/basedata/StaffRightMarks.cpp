/*
 * Holds the rights grid of one staff member as cells with two flags: what was loaded and what is
 * marked now. Load sets both from the rights table, Set changes only the mark, and the difference
 * between them drives the counting and the staging. Load only adds marks, so Reset must come first
 * when another member's rights are read.
 */
#include "basedata/StaffRightMarks.h"

#include "platform/dataset/MemTable.h"

namespace basedata {

void StaffRightMarks::Reset() { m_cells.fill(Cell()); }

bool StaffRightMarks::IsCell(int row, int column) {
  return row >= 1 && row <= kRows && column >= kFirstColumn && column <= kLastColumn;
}

bool StaffRightMarks::Marked(int row, int column) const {
  return IsCell(row, column) && m_cells[Index(row, column)].marked;
}

bool StaffRightMarks::Changed(int row, int column) const {
  if (!IsCell(row, column)) return false;
  const Cell& cell = m_cells[Index(row, column)];
  return cell.marked != cell.loaded;
}

void StaffRightMarks::Set(int row, int column, bool granted) {
  if (IsCell(row, column)) m_cells[Index(row, column)].marked = granted;
}

void StaffRightMarks::Load(plat::db::MemTable& rights) {
  if (!rights.Active()) return;
  const int field = rights.FieldIndex(QStringLiteral("tablecode"));
  if (field < 0) return;
  for (int r = 0; r < rights.RecordCount(); ++r) {
    const QString code = rights.Value(r, field).toString().trimmed();
    // For example "0100503" splits into group 01, module 005 and operation 03, which marks row 5,
    // column 3 if the grid has that cell. Codes of another shape or group are passed over and get
    // no cell.
    if (code.size() != 7) continue;
    bool groupOk = false, moduleOk = false, operationOk = false;
    const int group = code.mid(0, 2).toInt(&groupOk);
    const int module = code.mid(2, 3).toInt(&moduleOk);
    const int operation = code.mid(5, 2).toInt(&operationOk);
    if (!groupOk || !moduleOk || !operationOk || group != 1 || !IsCell(module, operation)) continue;
    Cell& cell = m_cells[Index(module, operation)];
    cell.marked = cell.loaded = true;
  }
}

bool StaffRightMarks::CountRightChanges(int* added, int* removed) const {
  int plus = 0, minus = 0;
  for (const Cell& cell : m_cells) {
    // A mark taken off and set again equals its loaded state and counts as no change.
    if (cell.marked == cell.loaded) continue;
    (cell.marked ? plus : minus) += 1;
  }
  if (added != nullptr) *added = plus;
  if (removed != nullptr) *removed = minus;
  return plus + minus > 0;
}

void StaffRightMarks::StageRightChanges(plat::db::MemTable& rights) {
  rights.DisableControls();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = kFirstColumn; column <= kLastColumn; ++column) {
      Cell& cell = m_cells[Index(row, column)];
      // Only changed cells touch the table, so rows whose codes have no cell in the grid stay as
      // they are.
      if (cell.marked == cell.loaded) continue;
      const QString code = core::RightCode(row, column);
      // The lookup keeps a code from being appended twice, and makes the row current that Delete
      // then removes.
      const bool found = rights.Locate(QStringLiteral("tablecode"), code, true);
      if (cell.marked && !found) {
        rights.Append();
        rights.FieldByName(QStringLiteral("tablecode")).SetValue(code);
        rights.Post();
      } else if (!cell.marked && found) {
        rights.Delete();
      }
      // The cell now counts as loaded, so CountRightChanges reports nothing after staging; ask for
      // the counts beforehand.
      cell.loaded = cell.marked;
    }
  }
  rights.EnableControls();
}

}  // namespace basedata
