#pragma once
// What an .xlsx sheet's cells hold, as the texts of the grid: the workbook's
// shared strings, which cell styles show dates and the date system, and the
// rules that turn a cell's type and value into its text. Both readers of a
// sheet part store their cells through it, so a sheet reads alike by either.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include "platform/sheet/SheetGrid.h"

namespace plat::sheet {

class CellValues {
 public:
  CellValues() = default;
  // `formulasStale`: the workbook holds no computed result for any formula
  // (it asks for them to be computed when it is opened).
  CellValues(const QStringList& shared, const QVector<bool>& dateStyles, bool date1904,
             bool formulasStale = false)
      : m_shared(shared), m_dateStyles(dateStyles), m_date1904(date1904), m_formulasStale(formulasStale) {}

  // A grid ready for the cells of one sheet (it shares the shared strings).
  SheetGrid NewGrid() const;
  // Stores the cell whose type (t=), value (<v> or inline string) and style
  // (s=) are given: shared strings by number, booleans TRUE/FALSE, dates of
  // date styles as text, numbers in plain form. FileError for a shared
  // string the list lacks or a place beyond the sheet.
  void Store(SheetGrid& grid, int row, int column, QStringView type, QStringView value, int style) const;
  // The same for a cell that holds a formula: `valueWritten` says whether it
  // has a <v> element. Programs that write formulas without computing them
  // leave it out or empty, or write 0 and ask for the formulas to be computed
  // when the workbook is opened; such a cell is marked
  // (SheetGrid::MarkWithoutValue) instead of read. A text result may be empty
  // when written so.
  void StoreFormula(SheetGrid& grid, int row, int column, QStringView type, QStringView value, int style,
                    bool valueWritten) const;

  // Column and row (from 0) of a reference like "AB12". False when it is no
  // reference at all; FileError when it names a cell beyond the sheet's bounds.
  static bool ParseReference(QStringView ref, int& row, int& column);

  // The number that `text` writes in plain ASCII decimal digits, when it is 1
  // to 18 of them and nothing else (as sheets write indexes, rows and
  // styles); false for any other text, which the caller reads the usual way.
  static bool PlainDigits(QStringView text, qint64& value);

 private:
  QString NumberCellText(QStringView value, int style) const;

  QStringList m_shared;
  QVector<bool> m_dateStyles;
  bool m_date1904 = false;
  bool m_formulasStale = false;
};

}  // namespace plat::sheet
