#pragma once
// The grid's displayed rows laid out as spreadsheet cells: band rows and the
// caption row on top of every sheet, then the data, group and footer rows as
// typed cells with formats taken from the columns. Rows that do not fit one sheet
// continue on the next. Shared by the XLSX and XLS writers.
#include <QHash>
#include <QString>
#include <QVector>

#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

enum class CellKind { Blank, Number, Text };

struct CellStyle {
  QString numberFormat;  // Excel format code; "" = General
  bool bold = false;
  bool centered = false;
  bool operator==(const CellStyle&) const = default;
};

struct SheetCell {
  CellKind kind = CellKind::Blank;
  double number = 0;  // numbers and dates (dates as day serials, 1899-12-30 = 0)
  QString text;
  int style = 0;  // index into SheetLayout::Styles()
};

struct MergeRange {
  int firstRow = 0;
  int firstColumn = 0;
  int lastRow = 0;
  int lastColumn = 0;
};

class SheetLayout {
 public:
  // maxRowsPerSheet: the format's row limit, header rows included.
  SheetLayout(const DisplayedRows& rows, int maxRowsPerSheet);

  const QVector<CellStyle>& Styles() const { return m_styles; }
  int ColumnCount() const { return m_rows.columns.size(); }
  // Column width in pixels as the grid shows it.
  int ColumnWidth(int column) const { return m_rows.columns[column].width; }

  int HeaderRowCount() const { return m_rows.bandRows.size() + 1; }
  // Fills `out` with one cell per column for header row `headerRow` (bands, then captions).
  void HeaderRow(int headerRow, QVector<SheetCell>& out) const;
  // Band cells that span more than one column.
  const QVector<MergeRange>& HeaderMerges() const { return m_headerMerges; }

  int SheetCount() const { return m_sheetCount; }
  QString SheetName(int sheet) const;
  // Index range [first, end) of DisplayedRows::rows written on `sheet`.
  int FirstRow(int sheet) const { return sheet * m_rowsPerSheet; }
  int RowEnd(int sheet) const;
  int RowCount() const { return m_rows.rows.size(); }
  void DataRow(int index, QVector<SheetCell>& out) const;

  // "Sheet1" when the title is empty; characters Excel refuses become "_";
  // at most 31 characters, leaving room for `suffix`.
  static QString SafeSheetName(const QString& title, const QString& suffix = {});
  // Day serial of a date and time (1899-12-30 = 0).
  static double DaySerial(const QDate& value);
  static double DaySerial(const QDateTime& value);

 private:
  struct ColumnStyles {
    int number[2];
    int date[2];
    int dateTime[2];
    int text[2];
  };
  int StyleIndex(const CellStyle& style);
  void ResolveCell(const ExportCell& cell, const ColumnStyles& styles, bool bold, SheetCell& out) const;

  const DisplayedRows& m_rows;
  QVector<CellStyle> m_styles;
  QHash<QString, int> m_styleIndex;
  QVector<ColumnStyles> m_columnStyles;
  QVector<MergeRange> m_headerMerges;
  int m_headerStyle = 0;
  int m_rowsPerSheet = 1;
  int m_sheetCount = 1;
};

}  // namespace plat::exporter
