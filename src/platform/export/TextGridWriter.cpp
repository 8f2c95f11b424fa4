/*
 * Collects encoded lines in a byte buffer and passes it to the target's device whenever it has
 * grown past the limit, then once more at the end. Band rows, captions and body rows all go
 * through AppendLine, which joins the cells and ends the line.
 */
#include "platform/export/TextGridWriter.h"

#include <QIODevice>

#include "platform/export/TempTarget.h"

namespace plat::exporter {

namespace {

constexpr int kTextFlushBytes = 1 << 20;

void AppendLine(QByteArray& out, const QStringList& cells) {
  out += cells.join(QLatin1Char(',')).toUtf8();
  out += "\r\n";
}

}  // namespace

void TextGridWriter::Write(const DisplayedRows& rows, TempTarget& target) {
  QIODevice& device = target.Device();
  QByteArray out("\xEF\xBB\xBF");
  const int columns = rows.columns.size();
  QStringList cells;
  for (const QVector<BandCell>& bandRow : rows.bandRows) {
    // A band's caption stands at its first column; the other columns it covers stay empty.
    cells = QStringList(columns, QString());
    for (const BandCell& band : bandRow)
      if (band.firstColumn >= 0 && band.firstColumn < columns) cells[band.firstColumn] = band.caption;
    AppendLine(out, cells);
  }
  cells.clear();
  for (const ExportColumn& column : rows.columns) cells << column.caption;
  AppendLine(out, cells);
  for (const ExportRow& row : rows.rows) {
    cells = QStringList(columns, QString());
    // Short rows are padded with empty cells, and cells beyond the last column are ignored.
    for (int c = 0; c < columns && c < row.cells.size(); ++c) cells[c] = row.cells[c].text;
    AppendLine(out, cells);
    if (out.size() >= kTextFlushBytes) {
      device.write(out);
      out.clear();
    }
  }
  device.write(out);
}

}  // namespace plat::exporter
