/*
 * Derives file naming from the export kind: Extension maps it to a dotted suffix, and DialogFilter
 * builds the file dialog's filter from that suffix.
 */
#include "platform/report/ExportFilter.h"

namespace plat::report {

QString ExportFilter::Extension() const {
  switch (Kind) {
    case ExportKind::Jpeg:
      return QStringLiteral(".jpg");
    case ExportKind::Png:
      return QStringLiteral(".png");
    case ExportKind::Bmp:
      return QStringLiteral(".bmp");
    case ExportKind::Gif:
      return QStringLiteral(".gif");
    case ExportKind::Tiff:
      return QStringLiteral(".tif");
    case ExportKind::Pdf:
      return QStringLiteral(".pdf");
    case ExportKind::Xls:
      return QStringLiteral(".xls");
    case ExportKind::Xlsx:
      return QStringLiteral(".xlsx");
  }
  return {};
}

QString ExportFilter::DialogFilter() const {
  // Drops the dot, so a Pdf export gives "PDF 文件|*.pdf".
  const QString ext = Extension().mid(1);
  return QStringLiteral("%1 文件|*.%2").arg(ext.toUpper(), ext);
}

}  // namespace plat::report
