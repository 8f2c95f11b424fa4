#pragma once
// Prints prepared pages through QPrinter on the printer the template names,
// or on the default printer when that one does not exist here (a template's
// printer name may come from another machine).
#include <QString>

#include "platform/report/ExportFilter.h"
#include "platform/report/PreparedPage.h"

class QPrinter;
class QWidget;

namespace plat::report {

class ReportPrinter {
 public:
  // GUI thread. False when the print dialog was cancelled; ReportError when
  // there is no printer at all or the job cannot start.
  static bool Print(const std::vector<PreparedPage>& pages, const PrintOptions& options,
                    QWidget* parent = nullptr);
  // The printer's name that Print would use; empty when there is none.
  static QString ChoosePrinter(const QString& templatePrinter);
  // Paints the pages on an open printer (one sheet per page).
  static void PaintPages(QPrinter& printer, const std::vector<PreparedPage>& pages);
};

}  // namespace plat::report
