#pragma once
// Settings of one export: the output kind and file, and the switches callers
// set before an export and reset after it.
#include <QString>

namespace plat::report {

enum class ExportKind { Jpeg, Png, Bmp, Gif, Tiff, Pdf, Xls, Xlsx };

struct ExportFilter {
  explicit ExportFilter(ExportKind kind) : Kind(kind) {}

  ExportKind Kind;
  QString FileName;
  bool ShowDialog = true;     // ask for the file name first (GUI thread only)
  bool ShowProgress = true;   // a progress window while writing (GUI thread only)
  bool SeparateFiles = true;  // pictures: one file per page ("name.2.png" from the second on)
  int Resolution = 96;        // pictures: dots per inch
  int JpegQuality = 100;
  // PDF document information.
  QString Title = QStringLiteral("导出PDF");
  QString Subject = QStringLiteral("导出PDF");
  QString Author = QStringLiteral("QXA");
  QString Creator = QStringLiteral("QXA");
  QString Producer = QStringLiteral("QXA");

  bool IsPicture() const { return Kind <= ExportKind::Tiff; }
  // ".jpg", ".png", ".bmp", ".gif", ".tif", ".pdf", ".xls", ".xlsx"
  QString Extension() const;
  // The dialog filter text ("PDF 文件 (*.pdf)").
  QString DialogFilter() const;
};

// What the print run asks of the printer.
struct PrintOptions {
  QString Printer = QStringLiteral("预设");  // "预设" or empty = the default printer
  int Copies = 1;
  bool ShowDialog = true;
};

}  // namespace plat::report
