#pragma once
// A grid's rows exactly as displayed (groups expanded), taken on the GUI thread
// and handed to the file writers, which may run on a worker.
#include <QString>
#include <QVariant>
#include <QVector>

namespace plat::exporter {

// One band cell above the column captions; spans columns [firstColumn, lastColumn]
// and, with spansLevels, the band rows below its own as well.
struct BandCell {
  QString caption;
  int firstColumn = 0;
  int lastColumn = 0;
  bool spansLevels = false;
};

struct ExportColumn {
  QString field;
  QString caption;
  int width = 100;        // pixels
  QString displayFormat;  // number or date mask as the grid shows it ("#,##0.00", "yyyy-mm-dd", "")
  int decimals = 0;
};

struct ExportCell {
  QVariant value;  // typed value (double, qint64, QDate, QDateTime, QString) or invalid
  QString text;    // display text
};

// Note: a line of text under the footer (what the totals leave out), in the first cell.
enum class RowKind { Data, GroupHeader, GroupFooter, Footer, Note };

struct ExportRow {
  RowKind kind = RowKind::Data;
  int level = 0;              // group depth for group rows
  QVector<ExportCell> cells;  // one per column; a group header puts its text into cells[0]
};

struct DisplayedRows {
  QString title;                        // sheet name / caption
  QVector<QVector<BandCell>> bandRows;  // 0, 1 or 2 band levels, outer first
  QVector<ExportColumn> columns;
  QVector<ExportRow> rows;  // data, group and footer rows in display order
};

}  // namespace plat::exporter
