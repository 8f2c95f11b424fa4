#pragma once
// Writes prepared pages to a file: pictures (all pages stacked into one
// picture, or one file per page), PDF with embedded fonts, and workbooks
// (Excel 97 through our BIFF8 writer, Excel 2007 through libxlsxwriter).
#include "platform/report/ExportFilter.h"
#include "platform/report/PreparedPage.h"

class QWidget;

namespace plat::report {

class ReportExporter {
 public:
  // False when the file dialog was cancelled; throws ReportError or
  // FileError when nothing could be written. An existing file is replaced.
  static bool Export(const std::vector<PreparedPage>& pages, ExportFilter& filter, QWidget* parent = nullptr);

  // Pixel limits of one picture: beyond them a stacked picture cannot be written.
  static int MaxPictureSide(ExportKind kind);
};

}  // namespace plat::report
