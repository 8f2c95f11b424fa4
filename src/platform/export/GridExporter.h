#pragma once
// Writes a grid's displayed rows to a file in one of the five export formats.
// The written file gets the format's extension in place of the path's own, an
// existing file is replaced only by a complete new one, and every failure
// raises plat::FileError.
#include <QString>

#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

// Numbered as the export dialog's file types (first type = 1).
enum class ExportType { Xlsx = 1, Xls, Txt, Html, Xml };

class GridExporter {
 public:
  // Returns the path written: `path` with its extension replaced.
  static QString Write(const DisplayedRows& rows, ExportType type, const QString& path);

  // "xlsx", "xls", "txt", "html", "xml".
  static QString Extension(ExportType type);
};

// Replaces the text from the last "." of the file name (not of a folder) by
// `ext` (with or without its leading "."), or appends it when the name has no
// ".": "a.b.xlsx" -> "a.b.xls", "x.y/z" -> "x.y/z.xls". An empty `ext` removes
// the extension.
QString ReplaceExtension(const QString& path, const QString& ext);

}  // namespace plat::exporter
