#pragma once
// The cells of one worksheet as text, filled cell by cell in any order by a
// workbook reader: row and column count from 0. Only the cells that hold a
// value are kept, so a sheet with a single cell far down and far right costs
// no more than one with a single cell at A1.
//
// Filling costs the same whatever the order: the cells are kept as they come
// and put in place order once, by one sort at the first read, so that a sheet
// written bottom up (or a row written right to left) takes no longer than one
// written top down. Reads after the first cost a binary search; a grid is
// read by one thread at a time.
//
// The grid takes what Excel itself can hold and nothing beyond: 1,048,576
// rows, 16,384 columns and 32,767 characters in a cell. A cell outside those
// bounds raises FileError with a message for the operator, so a workbook
// that could never have come from Excel is refused instead of read.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat::sheet {

class SheetGrid {
 public:
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static constexpr int kMaxCellText = 32767;

  // Stores the text of a cell; an empty text clears nothing and stores
  // nothing; a cell written again keeps its last text.
  // FileError for a row or column outside the sheet or a text too long.
  void Set(int row, int column, QStringView text);

  // Room for about so many cells and characters of text, asked before a
  // large sheet is read so that the cells are not moved as they grow.
  void Reserve(qsizetype cells, qsizetype characters);

  // The strings that cells may name by their number (SetShared); set once
  // before the first such cell.
  void SetSharedStrings(const QStringList& strings) { m_shared = strings; }
  // Stores string `index` of the shared list as the text of a cell, with
  // the checks of Set. The index must be one of the list.
  void SetShared(int row, int column, int index);

  // Marks a cell that holds a formula whose result the workbook does not
  // hold (written by a program that does not compute formulas): it reads
  // as "" and counts as filled, so that its row can be refused by name.
  void MarkWithoutValue(int row, int column);
  // True for a cell marked so.
  bool WithoutValue(int row, int column) const;

  // One past the last row holding a value or a marked cell (0 for an empty sheet).
  int RowCount() const { return m_rowCount; }
  // One past the rightmost column holding a value in any row.
  int ColumnCount() const { return m_width; }
  // "" for a cell without a value.
  QString Cell(int row, int column) const;
  // The rows that hold a value or a marked cell, in order.
  std::vector<int> FilledRows() const;
  // The cells of a row from column 0 to ColumnCount() - 1.
  QStringList RowTexts(int row) const;

  // The message of a sheet beyond the bounds above.
  static QString TooLargeText();
  // The message of a cell beyond kMaxCellText, with its place ("B7").
  static QString CellTooLongText(int row, int column);
  // "A", "B"... "XFD" for column 0, 1... 16383.
  static QString ColumnLetters(int column);

 private:
  // Where a cell's text stands: in m_wide or m_narrow from `at` on, or
  // string `at` of the shared list. Twelve bytes a cell.
  enum Kind : std::uint32_t { kWide, kNarrow, kShared };
  struct Entry {
    int row = 0;
    std::uint32_t column : 14;  // below kMaxColumns
    std::uint32_t kind : 2;
    std::uint32_t size : 16;  // at most kMaxCellText
    std::uint32_t at = 0;
  };
  void CheckPlace(int row, int column) const;
  static Entry MakeEntry(int row, int column, Kind kind, qsizetype size, qsizetype at);
  void Append(const Entry& entry);
  QString TextOf(const Entry& entry) const;
  // Puts the cells in place order, the last text of a cell written twice kept.
  void Settle() const;
  std::vector<Entry>::const_iterator FirstOf(int row, int column) const;

  mutable std::vector<Entry> m_cells;                       // in place order once settled
  mutable std::vector<std::pair<int, int>> m_withoutValue;  // marked cells (row, column), sorted once settled
  QString m_wide;                                           // the texts beyond Latin-1, one after another
  std::string m_narrow;  // the texts within Latin-1 (most texts), one after another
  QStringList m_shared;
  mutable bool m_settled = true;
  int m_rowCount = 0;
  int m_width = 0;
};

}  // namespace plat::sheet
