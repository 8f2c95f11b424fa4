#pragma once
// A legacy Excel 97-2003 workbook (BIFF8) built in memory: fonts, number
// formats, cell styles, sheets with numbers, shared-string texts, merged areas
// and column widths. FileBytes() wraps the workbook stream in its OLE2 container.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <vector>

#include "platform/export/Biff8Sst.h"

namespace plat::exporter {

class Biff8Workbook {
 public:
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxTextLength = 32767;
  static constexpr int kMaxSheetNameLength = 31;

  struct Font {
    QString name = QStringLiteral("宋体");
    int heightTwips = 220;  // 11 pt
    bool bold = false;
    bool italic = false;
  };
  enum class HAlign { General = 0, Left = 1, Center = 2, Right = 3 };
  struct Style {
    int font = 0;          // 0 = the default font, else a value of AddFont()
    QString numberFormat;  // Excel format code; "" = General
    HAlign align = HAlign::General;
    bool wrap = false;
  };

  Biff8Workbook();

  // Returns the font index for Style::font.
  int AddFont(const Font& font);
  // Returns the cell style index passed to the Write* calls; equal styles share one index.
  int AddStyle(const Style& style);
  // Returns the sheet index; throws FileError for a name Excel refuses (empty, too
  // long, one of []:*?/\, or used twice).
  int AddSheet(const QString& name);

  void SetColumnWidth(int sheet, int column, double characters);
  // Cells within one row are written left to right; rows in any order. Throws
  // FileError outside 65,536 rows by 256 columns. Text longer than 32,767
  // characters is cut there.
  void WriteNumber(int sheet, int row, int column, double value, int style);
  void WriteText(int sheet, int row, int column, const QString& text, int style);
  void WriteBlank(int sheet, int row, int column, int style);
  void MergeCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);

  int SheetCount() const { return int(m_sheets.size()); }
  // The "Workbook" stream: globals, then every sheet.
  QByteArray WorkbookStream() const;
  // The complete .xls file.
  QByteArray FileBytes() const;

 private:
  struct Merge {
    quint16 firstRow, lastRow, firstColumn, lastColumn;
  };
  struct Sheet {
    QString name;
    std::vector<QByteArray> rows;   // cell records per row
    QVector<quint16> columnWidths;  // 1/256 character; 0 = default
    QVector<Merge> merges;
    int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
  };
  QByteArray& CellRecord(int sheet, int row, int column, quint16 type, int style, int bodySize);
  QByteArray SheetStream(const Sheet& sheet, bool first) const;
  QByteArray GlobalsStream(const QVector<quint32>& sheetOffsets) const;

  QVector<Font> m_fonts;
  QVector<QString> m_formats;  // custom formats, numbered from 164
  QVector<Style> m_styles;
  QVector<quint16> m_styleFormat;  // format index of each style
  std::vector<Sheet> m_sheets;
  Biff8Sst m_sst;
};

}  // namespace plat::exporter
