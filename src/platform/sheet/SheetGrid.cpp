#include "platform/sheet/SheetGrid.h"

namespace plat::sheet {

void SheetGrid::Set(int row, int column, const QString& text) {
  if (row < 0 || column < 0 || text.isEmpty()) return;
  if (row >= int(m_rows.size())) m_rows.resize(size_t(row) + 1);
  QStringList& cells = m_rows[size_t(row)];
  while (cells.size() <= column) cells.append(QString());
  cells[column] = text;
  if (column + 1 > m_width) m_width = column + 1;
}

std::vector<QStringList> SheetGrid::Rows() const {
  std::vector<QStringList> rows = m_rows;
  for (QStringList& cells : rows) {
    while (cells.size() < m_width) cells.append(QString());
  }
  return rows;
}

}  // namespace plat::sheet
