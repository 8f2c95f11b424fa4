#pragma once
// A worksheet of an Excel workbook read as a table: sheet names in workbook
// order, column names from the first row, every data row read up front, each
// cell as text by column name. Numbers are written in plain general form ("."
// decimal point, no grouping), dates "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss", a
// time of day alone "hh:mm:ss", an empty cell "".
//
// Column names: an empty header cell is named "F" + its column number (1 for
// the first); a name met again gets "1", "2"... appended in the order met.
// Rows: every row below the header down to the last row that holds a value;
// empty rows in between are kept. Only the cells that hold a value take
// memory; a sheet beyond Excel's own bounds is refused (SheetGrid).
//
// Opening and selecting read the file and may take a while: callers with a
// window run them on a worker, and may hand in a check that is asked often
// while the file is read (between rows, strings and blocks of the file);
// when it answers true the read ends with plat::AbortMarker and the source
// is left as it was before the call. A source is used by one thread at a time.
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sheet/SheetGrid.h"

namespace plat::sheet {

// Asked while a file is read: true stops the read.
using StopCheck = std::function<bool()>;

class SheetSource {
 public:
  // Opens .xlsx/.xlsm (ZIP packages) and .xls (BIFF8) workbooks, told apart by
  // their contents. FileError with a message for the operator when the file
  // cannot be read, is encrypted, or is a binary (.xlsb) workbook.
  static std::unique_ptr<SheetSource> Open(const QString& path, const StopCheck& stop = {});

  virtual ~SheetSource() = default;

  QStringList SheetNames() const { return m_sheetNames; }
  // Reads the sheet; FileError for a name the workbook does not hold or a
  // sheet that cannot be read.
  void SelectSheet(const QString& name, const StopCheck& stop = {});
  QString SelectedSheet() const { return m_selected; }

  QStringList ColumnNames() const { return m_columns; }
  int RecordCount() const { return std::max(0, m_grid.RowCount() - 1); }
  // Row 0 is the first data row. FileError for a column the sheet lacks;
  // "" for a row outside the sheet.
  QString CellText(int row, const QString& column) const;
  // True for a cell holding a formula whose result the workbook does not
  // hold (its text reads ""): the file must be opened and saved again in a
  // spreadsheet program before the cell can be read. False for a column the
  // sheet lacks.
  bool WithoutValue(int row, const QString& column) const;
  // Where the cell stands in the sheet as a spreadsheet program names it ("D5").
  QString CellPlace(int row, const QString& column) const;
  // The data rows that hold a value (or a formula without its result) in any
  // column, in order: every other row up to RecordCount() is empty. Costs
  // nothing for the empty rows in between.
  std::vector<int> FilledRecords() const;
  // The column's position, -1 when the sheet lacks it.
  int ColumnIndex(const QString& column) const { return m_index.value(column, -1); }

 protected:
  SheetSource() = default;
  // The cells of sheet `index` (position in SheetNames), row 0 the header.
  virtual SheetGrid ReadSheet(int index) = 0;
  // Called while a file is read: plat::AbortMarker when the check handed to
  // Open or SelectSheet asks to stop. CheckStop asks it every time, PollStop
  // (for steps as small as a cell) every 256th time.
  void CheckStop() const;
  void PollStop();

  QStringList m_sheetNames;
  StopCheck m_stop;  // the check of the read under way

 private:
  QString m_selected;
  QStringList m_columns;
  QHash<QString, int> m_index;
  SheetGrid m_grid;  // row 0 the header
  unsigned m_polls = 0;
};

// The column names of a header row as SheetSource gives them.
QStringList MakeColumnNames(const QStringList& header);

}  // namespace plat::sheet
