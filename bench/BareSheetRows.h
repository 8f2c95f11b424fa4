#pragma once
// The baseline's workbook reader, which is not the program's own: the shared
// strings and the one sheet part of an .xlsx streamed out of the package with
// libzip in 64 KiB pieces through a plain QXmlStreamReader, every cell kept as
// the text the file holds (shared strings looked up, numbers as written). No
// styles, dates, bounds or column names.
#include <zip.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>
#include <stdexcept>
#include <vector>

// Feeds the part `name` of the open package to `token` one token at a time.
inline void StreamPart(zip_t* z, const char* name, const std::function<void(QXmlStreamReader&)>& token) {
  zip_file_t* file = zip_fopen(z, name, 0);
  if (file == nullptr) throw std::runtime_error(name);
  QXmlStreamReader xml;
  char buffer[65536];
  bool more = true;
  while (true) {
    xml.readNext();
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && more) {
      const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
      if (n <= 0) {
        more = false;
      } else {
        xml.addData(QByteArray(buffer, qsizetype(n)));
      }
      continue;
    }
    if (xml.atEnd() || xml.hasError()) break;
    token(xml);
  }
  zip_fclose(file);
  if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
}

// Column (from 0) of a cell reference like "AB12".
inline int BareColumn(QStringView ref) {
  int column = 0;
  for (QChar c : ref) {
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
    column = column * 26 + (c.unicode() - 'A' + 1);
  }
  return column - 1;
}

// Every row of the first sheet, the header included, as the cells' texts.
inline std::vector<QStringList> ReadSheetBare(const QString& path) {
  int error = 0;
  zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
  if (z == nullptr) throw std::runtime_error("not a package");
  QStringList shared;
  QString text;
  bool inText = false;
  StreamPart(z, "xl/sharedStrings.xml", [&](QXmlStreamReader& xml) {
    if (xml.isStartElement() && xml.name() == QLatin1String("si")) text.clear();
    if (xml.isStartElement() && xml.name() == QLatin1String("t")) inText = true;
    if (xml.isCharacters() && inText) text += xml.text();
    if (xml.isEndElement() && xml.name() == QLatin1String("t")) inText = false;
    if (xml.isEndElement() && xml.name() == QLatin1String("si")) shared << text;
  });
  std::vector<QStringList> rows;
  bool sharedCell = false;
  int column = 0;
  StreamPart(z, "xl/worksheets/sheet1.xml", [&](QXmlStreamReader& xml) {
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("row")) {
        rows.emplace_back();
      } else if (xml.name() == QLatin1String("c")) {
        sharedCell = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        column = BareColumn(xml.attributes().value(QLatin1String("r")));
      } else if (xml.name() == QLatin1String("v")) {
        inText = true;
        text.clear();
      }
    } else if (xml.isCharacters() && inText) {
      text += xml.text();
    } else if (xml.isEndElement() && xml.name() == QLatin1String("v")) {
      inText = false;
      QStringList& row = rows.back();
      while (row.size() < column) row << QString();
      row << (sharedCell ? shared.value(text.toInt()) : text);
    }
  });
  zip_discard(z);
  return rows;
}
