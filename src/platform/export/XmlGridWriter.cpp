/*
 * Streams the displayed rows as XML straight to the target's device, one Row element per row and
 * one Cell per column. Captions and texts pass through XmlSafe before they reach the stream
 * writer, which escapes markup characters itself.
 */
#include "platform/export/XmlGridWriter.h"

#include <QXmlStreamWriter>

#include "platform/export/TempTarget.h"

namespace plat::exporter {

namespace {

// XML 1.0 has no place for most control characters; they are left out.
QString XmlSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Works on UTF-16 units: both halves of a surrogate pair lie above 0x20 and pass, so characters
  // outside the basic plane survive.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') {
      if (u != 0xFFFE && u != 0xFFFF) out += c;
    }
  }
  return out;
}

QString KindName(RowKind kind) {
  switch (kind) {
    case RowKind::GroupHeader:
      return QStringLiteral("group");
    case RowKind::GroupFooter:
      return QStringLiteral("groupfooter");
    case RowKind::Footer:
      return QStringLiteral("footer");
    case RowKind::Note:
      return QStringLiteral("note");
    case RowKind::Data:
      break;
  }
  return {};
}

}  // namespace

void XmlGridWriter::Write(const DisplayedRows& rows, TempTarget& target) {
  QXmlStreamWriter xml(&target.Device());
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(1);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("Grid"));
  if (!rows.title.isEmpty()) xml.writeAttribute(QStringLiteral("title"), XmlSafe(rows.title));
  QStringList names;
  for (const ExportColumn& column : rows.columns) names << XmlSafe(column.caption);
  for (const ExportRow& row : rows.rows) {
    xml.writeStartElement(QStringLiteral("Row"));
    if (row.kind != RowKind::Data) {
      xml.writeAttribute(QStringLiteral("kind"), KindName(row.kind));
      if (row.kind == RowKind::GroupHeader || row.kind == RowKind::GroupFooter)
        xml.writeAttribute(QStringLiteral("level"), QString::number(row.level));
    }
    // Runs over the columns, not the row's cells: with five columns and three cells, the last two
    // Cell elements are empty; cells beyond the columns are not written.
    for (int c = 0; c < names.size(); ++c) {
      xml.writeStartElement(QStringLiteral("Cell"));
      xml.writeAttribute(QStringLiteral("name"), names[c]);
      if (c < row.cells.size()) xml.writeCharacters(XmlSafe(row.cells[c].text));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
}

}  // namespace plat::exporter
