/*
 * Keeps a sheet's non-empty cells as small entries in order of arrival, each pointing into a
 * common text buffer or the shared list. Set and SetShared check the place and length, then Append
 * adds the entry and notes whether it broke the order. Lookups by place or row go through Settle,
 * which sorts cells and marks together when m_settled is false, and then search by halves. The row
 * and column counts are kept up while filling and need no sorting.
 */
#include "platform/sheet/SheetGrid.h"

#include <algorithm>
#include <iterator>

#include "platform/base/AppException.h"

namespace plat::sheet {

void SheetGrid::CheckPlace(int row, int column) const {
  if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns) throw FileError(TooLargeText());
}

void SheetGrid::Set(int row, int column, QStringView text) {
  CheckPlace(row, column);
  if (text.size() > kMaxCellText) throw FileError(CellTooLongText(row, column));
  // Comes after the checks, so an empty text outside the sheet is still refused, while one inside
  // it leaves the counts and any earlier text alone.
  if (text.isEmpty()) return;
  bool narrow = true;
  for (const QChar c : text) narrow = narrow && c.unicode() < 0x100;
  // An offset names less than 4 GB of text; a part of 128 MB holds far
  // fewer characters, a workbook beyond it is refused.
  const qsizetype at = narrow ? qsizetype(m_narrow.size()) : m_wide.size();
  if (at + text.size() > qsizetype(UINT32_MAX)) throw FileError(TooLargeText());
  // `at` was taken before the text is added: with 5 characters in m_narrow, "abc" gets at 5 and
  // size 3, and the buffer then grows to 8.
  Append(MakeEntry(row, column, narrow ? kNarrow : kWide, text.size(), at));
  if (!narrow) {
    m_wide.append(text);
    return;
  }
  m_narrow.resize(size_t(at + text.size()));
  char* out = m_narrow.data() + at;
  for (const QChar c : text) *out++ = char(c.unicode());
}

void SheetGrid::MarkWithoutValue(int row, int column) {
  CheckPlace(row, column);
  // Equality counts as out of order too, so that a cell marked twice is reduced to one mark by
  // Settle.
  if (!m_withoutValue.empty() && m_withoutValue.back() >= std::make_pair(row, column)) m_settled = false;
  m_withoutValue.emplace_back(row, column);
  m_rowCount = std::max(m_rowCount, row + 1);
  m_width = std::max(m_width, column + 1);
}

bool SheetGrid::WithoutValue(int row, int column) const {
  Settle();
  return std::binary_search(m_withoutValue.cbegin(), m_withoutValue.cend(), std::make_pair(row, column));
}

void SheetGrid::Reserve(qsizetype cells, qsizetype characters) {
  m_cells.reserve(size_t(cells));
  m_narrow.reserve(size_t(characters));
}

void SheetGrid::SetShared(int row, int column, int index) {
  CheckPlace(row, column);
  const QString& text = m_shared.at(index);
  if (text.size() > kMaxCellText) throw FileError(CellTooLongText(row, column));
  if (text.isEmpty()) return;
  // The entry holds the index in `at` and no size, since TextOf takes the whole string from the
  // list; the list must therefore stay as it is once cells name it.
  Append(MakeEntry(row, column, kShared, 0, index));
}

// The casts and bit fields would cut off larger values silently, so callers check place, length
// and offset first.
SheetGrid::Entry SheetGrid::MakeEntry(int row, int column, Kind kind, qsizetype size, qsizetype at) {
  Entry entry;
  entry.row = row;
  entry.column = std::uint32_t(column);
  entry.kind = kind;
  entry.size = std::uint32_t(size);
  entry.at = std::uint32_t(at);
  return entry;
}

void SheetGrid::Append(const Entry& entry) {
  // Readers mostly deliver rows top down and cells left to right; any other
  // order is sorted out once, at the first read.
  if (m_settled && !m_cells.empty()) {
    const Entry& last = m_cells.back();
    // "<=" also catches a cell written twice in a row, which Settle must reduce to its last text.
    if (entry.row < last.row || (entry.row == last.row && entry.column <= last.column)) m_settled = false;
  }
  m_cells.push_back(entry);
  m_rowCount = std::max(m_rowCount, entry.row + 1);
  m_width = std::max(m_width, entry.column + 1);
}

QString SheetGrid::TextOf(const Entry& entry) const {
  switch (entry.kind) {
    case kNarrow:
      return QString::fromLatin1(m_narrow.data() + entry.at, qsizetype(entry.size));
    case kShared:
      return m_shared.at(qsizetype(entry.at));
    default:
      return QString(m_wide.constData() + entry.at, qsizetype(entry.size));
  }
}

void SheetGrid::Settle() const {
  if (m_settled) return;
  std::sort(m_withoutValue.begin(), m_withoutValue.end());
  m_withoutValue.erase(std::unique(m_withoutValue.begin(), m_withoutValue.end()), m_withoutValue.end());
  // The cells counted into their rows (in the order they came), then each
  // row's cells put in column order: time in step with the cells, whatever
  // the order of the rows.
  std::vector<std::uint32_t> ends(size_t(m_rowCount) + 1, 0);
  for (const Entry& e : m_cells) ++ends[size_t(e.row) + 1];
  // Now ends[r] is where row r starts. Cells in rows 2, 0, 2 of a three-row sheet give 0, 1, 1, 3.
  for (size_t r = 1; r < ends.size(); ++r) ends[r] += ends[r - 1];
  std::vector<Entry> sorted(m_cells.size());
  // Each placement moves its row's start on by one, so afterwards ends[r] is where row r ends: 1,
  // 1, 3 in the example.
  for (const Entry& e : m_cells) sorted[ends[size_t(e.row)]++] = e;
  m_cells.clear();
  m_cells.shrink_to_fit();
  const auto byColumn = [](const Entry& a, const Entry& b) { return a.column < b.column; };
  for (size_t r = 0, begin = 0; r < size_t(m_rowCount); begin = ends[r++]) {
    const auto first = sorted.begin() + std::ptrdiff_t(begin);
    const auto last = sorted.begin() + std::ptrdiff_t(ends[r]);
    // Stable: of a cell written twice, the later text stays behind the earlier.
    if (!std::is_sorted(first, last, byColumn)) std::stable_sort(first, last, byColumn);
  }
  auto out = sorted.begin();
  for (auto at = sorted.begin(); at != sorted.end(); ++at) {
    const auto next = at + 1;
    // Skips an entry while the next one has the same place, so the last written stays. The text of
    // a dropped entry remains in its buffer, unused.
    if (next != sorted.end() && next->row == at->row && next->column == at->column) continue;
    *out++ = *at;
  }
  sorted.erase(out, sorted.end());
  m_cells = std::move(sorted);
  m_settled = true;
}

// Finds the first entry at or after the place, which may be another cell or the end; callers must
// compare before using it.
std::vector<SheetGrid::Entry>::const_iterator SheetGrid::FirstOf(int row, int column) const {
  Settle();
  return std::lower_bound(m_cells.cbegin(), m_cells.cend(), std::make_pair(row, column),
                          [](const Entry& e, const std::pair<int, int>& key) {
                            return e.row != key.first ? e.row < key.first : e.column < key.second;
                          });
}

QString SheetGrid::Cell(int row, int column) const {
  const auto at = FirstOf(row, column);
  return at != m_cells.cend() && at->row == row && at->column == column ? TextOf(*at) : QString();
}

std::vector<int> SheetGrid::FilledRows() const {
  Settle();
  std::vector<int> rows;
  for (const Entry& e : m_cells) {
    // Entries are in row order, so comparing with the last row added is enough to list each row
    // once.
    if (rows.empty() || rows.back() != e.row) rows.push_back(e.row);
  }
  if (m_withoutValue.empty()) return rows;
  // Rows of marked cells alone are rare: merged in once.
  std::vector<int> marked;
  for (const auto& [row, column] : m_withoutValue) {
    if (marked.empty() || marked.back() != row) marked.push_back(row);
  }
  std::vector<int> all;
  all.reserve(rows.size() + marked.size());
  // Both lists are ascending without repeats, as the union requires: rows 0, 2 and marked rows 2,
  // 5 give 0, 2, 5.
  std::set_union(rows.cbegin(), rows.cend(), marked.cbegin(), marked.cend(), std::back_inserter(all));
  return all;
}

QStringList SheetGrid::RowTexts(int row) const {
  QStringList texts;
  texts.reserve(m_width);
  // Every column gets an empty string first, so the loop below can assign by index; a row without
  // cells returns them all empty.
  for (int c = 0; c < m_width; ++c) texts << QString();
  for (auto at = FirstOf(row, 0); at != m_cells.cend() && at->row == row; ++at)
    texts[at->column] = TextOf(*at);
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
  // Letters have no zero digit, hence the n - 1: column 27 starts with n = 28, gives "B", then n =
  // 1 gives "A", making "AB".
  for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}

}  // namespace plat::sheet
