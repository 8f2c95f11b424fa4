/*
 * Picks a printer, opens a QPrinter on it and paints the prepared pages, one sheet per page. Print
 * resolves the name first, then lets the dialog alter that same QPrinter, and only afterwards
 * passes it to PaintPages, so the user's choices are in force when painting starts. Sheet size and
 * orientation come from the prepared pages, so one job can mix sizes.
 */
#include "platform/report/ReportPrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/base/AppException.h"
#include "platform/report/PageRenderer.h"
#include "platform/ui/RunModal.h"

namespace plat::report {

namespace {

QPageLayout LayoutOf(const PreparedPage& page) {
  // A page 1122.5 units wide is 1122.5 / (96 / 25.4), about 297 mm.
  const QSizeF mm(page.size.width() / kUnitsPerMm, page.size.height() / kUnitsPerMm);
  // A landscape sheet is given as a landscape page of the portrait paper.
  if (mm.width() > mm.height())
    return QPageLayout(QPageSize(mm.transposed(), QPageSize::Millimeter), QPageLayout::Landscape,
                       QMarginsF());
  return QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

}  // namespace

QString ReportPrinter::ChoosePrinter(const QString& templatePrinter) {
  if (!templatePrinter.isEmpty() && templatePrinter != u"预设") {
    const QPrinterInfo named = QPrinterInfo::printerInfo(templatePrinter);
    if (!named.isNull()) return named.printerName();
  }
  const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
  if (!fallback.isNull()) return fallback.printerName();
  const QStringList all = QPrinterInfo::availablePrinterNames();
  return all.isEmpty() ? QString() : all.first();
}

void ReportPrinter::PaintPages(QPrinter& printer, const std::vector<PreparedPage>& pages) {
  printer.setFullPage(true);
  // The layout must be in place before begin() opens the first sheet; for later pages it is set
  // before newPage() for the same reason.
  if (!pages.empty()) printer.setPageLayout(LayoutOf(pages.front()));
  QPainter painter;
  if (!painter.begin(&printer))
    throw ReportError(QStringLiteral("无法开始打印：%1").arg(printer.printerName()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      printer.setPageLayout(LayoutOf(pages[i]));
      printer.newPage();
    }
    // At 1200 dpi the factor is 1200 / 96 = 12.5. The save and restore pair keeps it from
    // multiplying up from page to page.
    const double scale = printer.resolution() / kUnitsPerInch;
    painter.save();
    painter.scale(scale, scale);
    PageRenderer::Paint(painter, pages[i]);
    painter.restore();
  }
  if (!painter.end()) throw ReportError(QStringLiteral("打印失败：%1").arg(printer.printerName()));
}

bool ReportPrinter::Print(const std::vector<PreparedPage>& pages, const PrintOptions& options,
                          QWidget* parent) {
  const QString name = ChoosePrinter(options.Printer);
  if (name.isEmpty()) throw ReportError(QStringLiteral("没有可用的打印机，请先安装打印机！"));
  QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
  printer.setCopyCount(qMax(1, options.Copies));
  printer.setDocName(QStringLiteral("报表"));
  if (options.ShowDialog) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (ui::RunModal(&dialog) != QDialog::Accepted) return false;
  }
  PaintPages(printer, pages);
  return true;
}

}  // namespace plat::report
