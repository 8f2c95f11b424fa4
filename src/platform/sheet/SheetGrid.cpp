#include "platform/sheet/SheetGrid.h"

#include <algorithm>

#include "platform/base/AppException.h"

namespace plat::sheet {
namespace {

template <class Vector, class Key>
auto LowerBound(Vector& items, int key, Key keyOf) {
  return std::lower_bound(items.begin(), items.end(), key,
                          [&keyOf](const auto& item, int k) { return keyOf(item) < k; });
}

}  // namespace

void SheetGrid::Set(int row, int column, QString text) {
  if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns) throw FileError(TooLargeText());
  if (text.size() > kMaxCellText) throw FileError(CellTooLongText(row, column));
  if (text.isEmpty()) return;
  // Readers deliver rows top down and cells left to right: appending is the usual case.
  Row* target = nullptr;
  if (m_rows.empty() || m_rows.back().index < row) {
    target = &m_rows.emplace_back(Row{row, {}});
  } else {
    auto at = LowerBound(m_rows, row, [](const Row& r) { return r.index; });
    if (at == m_rows.end() || at->index != row) at = m_rows.insert(at, Row{row, {}});
    target = &*at;
  }
  auto& cells = target->cells;
  if (cells.empty() || cells.back().first < column) {
    cells.emplace_back(column, std::move(text));
  } else {
    auto at = LowerBound(cells, column, [](const std::pair<int, QString>& c) { return c.first; });
    if (at != cells.end() && at->first == column) {
      at->second = std::move(text);
    } else {
      cells.emplace(at, column, std::move(text));
    }
  }
  m_width = std::max(m_width, column + 1);
}

const SheetGrid::Row* SheetGrid::FindRow(int row) const {
  auto at =
      std::lower_bound(m_rows.begin(), m_rows.end(), row, [](const Row& r, int k) { return r.index < k; });
  return at != m_rows.end() && at->index == row ? &*at : nullptr;
}

QString SheetGrid::Cell(int row, int column) const {
  const Row* r = FindRow(row);
  if (r == nullptr) return QString();
  auto at = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                             [](const std::pair<int, QString>& c, int k) { return c.first < k; });
  return at != r->cells.end() && at->first == column ? at->second : QString();
}

std::vector<int> SheetGrid::FilledRows() const {
  std::vector<int> rows;
  rows.reserve(m_rows.size());
  for (const Row& r : m_rows) rows.push_back(r.index);
  return rows;
}

QStringList SheetGrid::RowTexts(int row) const {
  QStringList texts;
  texts.reserve(m_width);
  for (int c = 0; c < m_width; ++c) texts << QString();
  if (const Row* r = FindRow(row)) {
    for (const auto& [column, text] : r->cells) texts[column] = text;
  }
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
