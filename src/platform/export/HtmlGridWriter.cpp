/*
 * Builds the page in a string, hands it to the target's device in portions and leaves closing and
 * error checks to the target's Commit. The band rows need the most care, because a cell may reach
 * over several columns and down into the band rows below; a table of covered columns keeps later
 * rows from filling those places again. Caption and body rows then follow with one cell per
 * column.
 */
#include "platform/export/HtmlGridWriter.h"

#include <QIODevice>

#include "platform/export/TempTarget.h"

namespace plat::exporter {

namespace {

// Compared with QString::size(), so it counts UTF-16 units; one portion can be more bytes than
// this in UTF-8.
constexpr int kHtmlFlushBytes = 1 << 20;

QString Escaped(const QString& text) {
  QString out = text.toHtmlEscaped();
  // toHtmlEscaped() leaves the apostrophe as it is.
  out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
  return out;
}

// The result begins with a space so that it can follow "<tr" directly; data rows add nothing.
const char* RowClass(RowKind kind) {
  switch (kind) {
    case RowKind::GroupHeader:
      return " class=\"group\"";
    case RowKind::GroupFooter:
      return " class=\"groupfooter\"";
    case RowKind::Footer:
      return " class=\"footer\"";
    case RowKind::Note:
      return " class=\"note\"";
    case RowKind::Data:
      break;
  }
  return "";
}

bool IsNumber(const QVariant& value) {
  const int type = value.typeId();
  return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
         type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
}

}  // namespace

void HtmlGridWriter::Write(const DisplayedRows& rows, TempTarget& target) {
  QIODevice& device = target.Device();
  const int columns = rows.columns.size();
  QString out;
  out += QStringLiteral(
             "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>%1</title>\n"
             "<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 4px}"
             "td.n{text-align:right}tr.group td,tr.groupfooter td,tr.footer td{font-weight:bold}</style>\n"
             "</head>\n<body>\n<table>\n<thead>\n")
             .arg(Escaped(rows.title));
  // Columns of each band row taken by a cell from a row above (rowspan).
  QVector<QVector<bool>> covered(rows.bandRows.size(), QVector<bool>(columns, false));
  for (int level = 0; level < rows.bandRows.size(); ++level) {
    out += QStringLiteral("<tr>");
    int next = 0;
    auto fillTo = [&](int end) {
      for (; next < end; ++next)
        if (!covered[level][next]) out += QStringLiteral("<th></th>");
    };
    for (const BandCell& band : rows.bandRows[level]) {
      // The row is built from left to right, so bands must come in ascending column order: one
      // that starts before `next`, ends before it starts or runs past the last column is dropped.
      if (band.firstColumn < next || band.lastColumn < band.firstColumn || band.lastColumn >= columns)
        continue;
      fillTo(band.firstColumn);
      const int span = band.lastColumn - band.firstColumn + 1;
      // A band that spans levels reaches down to the last band row but not into the caption row:
      // with three band rows, one at level 1 gets rowspan 2.
      const int rowSpan = band.spansLevels ? rows.bandRows.size() - level : 1;
      out += QStringLiteral("<th");
      if (span > 1) out += QStringLiteral(" colspan=\"%1\"").arg(span);
      if (rowSpan > 1) out += QStringLiteral(" rowspan=\"%1\"").arg(rowSpan);
      out += QLatin1Char('>') + Escaped(band.caption) + QStringLiteral("</th>");
      for (int below = level + 1; below < level + rowSpan; ++below)
        for (int c = band.firstColumn; c <= band.lastColumn; ++c) covered[below][c] = true;
      next = band.lastColumn + 1;
    }
    fillTo(columns);
    out += QStringLiteral("</tr>\n");
  }
  out += QStringLiteral("<tr>");
  for (const ExportColumn& column : rows.columns)
    out += QStringLiteral("<th>") + Escaped(column.caption) + QStringLiteral("</th>");
  out += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
  for (const ExportRow& row : rows.rows) {
    out += QStringLiteral("<tr") + QLatin1String(RowClass(row.kind)) + QLatin1Char('>');
    for (int c = 0; c < columns; ++c) {
      // A row may hold fewer cells than there are columns; the rest become empty cells.
      const ExportCell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
      out += cell && IsNumber(cell->value) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
      if (cell) out += Escaped(cell->text);
      out += QStringLiteral("</td>");
    }
    out += QStringLiteral("</tr>\n");
    if (out.size() >= kHtmlFlushBytes) {
      device.write(out.toUtf8());
      out.clear();
    }
  }
  out += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
  device.write(out.toUtf8());
}

}  // namespace plat::exporter
