/*
 * Picks the format's extension and writer, and gives the writer a temporary target that becomes
 * the final file only at the end. Write asks for the extension first, so an unknown type throws
 * before a temporary file exists. When a writer throws, Commit is not reached and the target's
 * destructor removes the temporary file.
 */
#include "platform/export/GridExporter.h"

#include "platform/base/AppException.h"
#include "platform/export/HtmlGridWriter.h"
#include "platform/export/TempTarget.h"
#include "platform/export/TextGridWriter.h"
#include "platform/export/XlsGridWriter.h"
#include "platform/export/XlsxGridWriter.h"
#include "platform/export/XmlGridWriter.h"

namespace plat::exporter {

QString ReplaceExtension(const QString& path, const QString& ext) {
  const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // Without a dot lastIndexOf gives -1, which is below nameStart, so the path stays whole. For
  // "x.y/z" nameStart is 4 and dot is 1: that dot belongs to the folder and is left alone.
  const QString stem = dot >= nameStart ? path.left(dot) : path;
  if (ext.isEmpty()) return stem;
  return stem + (ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext);
}

QString GridExporter::Extension(ExportType type) {
  switch (type) {
    case ExportType::Xlsx:
      return QStringLiteral("xlsx");
    case ExportType::Xls:
      return QStringLiteral("xls");
    case ExportType::Txt:
      return QStringLiteral("txt");
    case ExportType::Html:
      return QStringLiteral("html");
    case ExportType::Xml:
      return QStringLiteral("xml");
  }
  throw FileError(QStringLiteral("Unknown export type %1").arg(int(type)));
}

QString GridExporter::Write(const DisplayedRows& rows, ExportType type, const QString& path) {
  const QString finalPath = ReplaceExtension(path, Extension(type));
  TempTarget target(finalPath);
  switch (type) {
    case ExportType::Xlsx:
      XlsxGridWriter::Write(rows, target);
      break;
    case ExportType::Xls:
      XlsGridWriter::Write(rows, target);
      break;
    case ExportType::Txt:
      TextGridWriter::Write(rows, target);
      break;
    case ExportType::Html:
      HtmlGridWriter::Write(rows, target);
      break;
    case ExportType::Xml:
      XmlGridWriter::Write(rows, target);
      break;
  }
  target.Commit();
  return finalPath;
}

}  // namespace plat::exporter
