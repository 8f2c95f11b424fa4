#include "platform/sheet/WorksheetXmlReader.h"

#include "platform/base/AppException.h"

namespace plat::sheet {

void GuardXmlReader(QXmlStreamReader& xml) { xml.setEntityExpansionLimit(0); }

void ThrowIfXmlFailed(const QXmlStreamReader& xml, const QString& part) {
  if (xml.hasError()) {
    throw FileError(QStringLiteral("工作簿内容损坏（") + part + QStringLiteral("）：") + xml.errorString());
  }
}

QString ReadStringItem(QXmlStreamReader& xml) {
  QString text;
  const QString end = xml.name().toString();
  int phonetic = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("rPh")) {
        ++phonetic;
      } else if (xml.name() == QLatin1String("t") && phonetic == 0) {
        text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
      }
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("rPh")) {
        --phonetic;
      } else if (xml.name() == end) {
        break;
      }
    }
  }
  return text;
}

QStringList ReadSharedStringsXml(const QByteArray& bytes, const QString& part,
                                 const std::function<void()>& poll, qsizetype limit, qsizetype characters,
                                 const QString& refusal) {
  QStringList strings;
  qsizetype text = 0;
  QXmlStreamReader xml(bytes);
  GuardXmlReader(xml);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
      poll();
      strings << ReadStringItem(xml);
      text += strings.last().size();
      if (text > characters) throw FileError(refusal);
      if (strings.size() >= limit) return strings;  // no cell can name the rest
    }
  }
  ThrowIfXmlFailed(xml, part);
  return strings;
}

SheetGrid ReadWorksheetXml(const QByteArray& bytes, const QString& part, const CellValues& values,
                           const std::function<void()>& poll) {
  SheetGrid grid = values.NewGrid();
  QXmlStreamReader xml(bytes);
  GuardXmlReader(xml);
  int row = -1;
  int column = -1;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    poll();
    if (xml.name() == QLatin1String("row")) {
      bool ok = false;
      const qlonglong r = xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
      if (ok && r > SheetGrid::kMaxRows) throw FileError(SheetGrid::TooLargeText());
      row = ok && r >= 1 ? int(r - 1) : row + 1;
      column = -1;
    } else if (xml.name() == QLatin1String("c")) {
      const auto a = xml.attributes();
      int r = row, c = column + 1;
      if (!CellValues::ParseReference(a.value(QLatin1String("r")), r, c)) {
        r = row;
        c = column + 1;
      }
      row = r;
      column = c;
      const QString type = a.value(QLatin1String("t")).toString();
      const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : 0;
      QString value;
      bool formula = false;
      bool valueWritten = false;
      while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("v")) {
          value = xml.readElementText();
          valueWritten = true;
        } else if (xml.name() == QLatin1String("is")) {
          value = ReadStringItem(xml);
        } else if (xml.name() == QLatin1String("f")) {
          formula = true;
          xml.skipCurrentElement();
        }
      }
      if (formula) {
        values.StoreFormula(grid, row, column, type, value, style, valueWritten);
      } else {
        values.Store(grid, row, column, type, value, style);
      }
    }
  }
  ThrowIfXmlFailed(xml, part);
  return grid;
}

}  // namespace plat::sheet
