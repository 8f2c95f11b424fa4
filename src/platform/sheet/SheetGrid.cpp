#include "platform/sheet/SheetGrid.h"

#include <algorithm>

#include "platform/base/AppException.h"

namespace plat::sheet {

void SheetGrid::Set(int row, int column, QString text) {
  if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns) throw FileError(TooLargeText());
  if (text.size() > kMaxCellText) throw FileError(CellTooLongText(row, column));
  if (text.isEmpty()) return;
  // Readers mostly deliver rows top down and cells left to right; any other
  // order is sorted out once, at the first read.
  if (m_settled && !m_cells.empty()) {
    const Entry& last = m_cells.back();
    if (row < last.row || (row == last.row && column <= last.column)) m_settled = false;
  }
  m_cells.push_back({row, column, std::move(text)});
  m_rowCount = std::max(m_rowCount, row + 1);
  m_width = std::max(m_width, column + 1);
}

void SheetGrid::Settle() const {
  if (m_settled) return;
  // Stable: of a cell written twice, the later text stays behind the earlier.
  std::stable_sort(m_cells.begin(), m_cells.end(), [](const Entry& a, const Entry& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  auto out = m_cells.begin();
  for (auto at = m_cells.begin(); at != m_cells.end(); ++at) {
    const auto next = at + 1;
    if (next != m_cells.end() && next->row == at->row && next->column == at->column) continue;
    if (out != at) *out = std::move(*at);
    ++out;
  }
  m_cells.erase(out, m_cells.end());
  m_settled = true;
}

std::vector<SheetGrid::Entry>::const_iterator SheetGrid::FirstOf(int row, int column) const {
  Settle();
  return std::lower_bound(m_cells.cbegin(), m_cells.cend(), std::make_pair(row, column),
                          [](const Entry& e, const std::pair<int, int>& key) {
                            return e.row != key.first ? e.row < key.first : e.column < key.second;
                          });
}

QString SheetGrid::Cell(int row, int column) const {
  const auto at = FirstOf(row, column);
  return at != m_cells.cend() && at->row == row && at->column == column ? at->text : QString();
}

std::vector<int> SheetGrid::FilledRows() const {
  Settle();
  std::vector<int> rows;
  for (const Entry& e : m_cells) {
    if (rows.empty() || rows.back() != e.row) rows.push_back(e.row);
  }
  return rows;
}

QStringList SheetGrid::RowTexts(int row) const {
  QStringList texts;
  texts.reserve(m_width);
  for (int c = 0; c < m_width; ++c) texts << QString();
  for (auto at = FirstOf(row, 0); at != m_cells.cend() && at->row == row; ++at) texts[at->column] = at->text;
  return texts;
}

QString SheetGrid::TooLargeText() {
  return QStringLiteral("工作表超出Excel的范围（最多1048576行、16384列），无法导入！");
}

QString SheetGrid::CellTooLongText(int row, int column) {
  return QStringLiteral("工作表的单元格") + ColumnLetters(column) + QString::number(row + 1) +
         QStringLiteral("超过32767个字符，无法导入！");
}

QString SheetGrid::ColumnLetters(int column) {
  QString letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}

}  // namespace plat::sheet
