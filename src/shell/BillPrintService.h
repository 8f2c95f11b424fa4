#pragma once
// The bill printer as the bill windows reach it: the printing part installs
// its routines here at start-up, so that the bill frame and the bill query
// print without linking the printing library. A member left empty means the
// printer is not there; the windows then show their print commands disabled.
#include <QList>
#include <functional>

class QWidget;

namespace shell {

// A bill selected in a list: its 0-based row among the rows the view shows, and its key.
struct SelectedBill {
  int row = 0;
  int saleId = 0;
};

struct BillPrintService {
  // The bill window after a save: prints, or previews, one bill with a style.
  std::function<void(QWidget* owner, int saleId, int styleId)> PrintBill;
  // The bill query: prints the bills in the order given (one job per bill, or
  // one report of all of them when the setting printfixed is on). `done`
  // runs on the GUI thread once the new print counts are stored.
  std::function<void(QWidget* owner, const QList<int>& saleIds, int styleId, std::function<void()> done)>
      PrintBills;
  // The bill query's "导出打印图片": asks for the style, the file type and the
  // folder, then prints and writes the bills, from the last selected row to
  // the first. `pageNo` is the list page shown. `done` runs on the GUI thread
  // after the run (not when the dialog was cancelled).
  std::function<void(QWidget* owner, int billKind, const QList<SelectedBill>& rows, int pageNo,
                     std::function<void()> done)>
      ExportBills;
};

void SetBillPrintService(const BillPrintService& service);
// A copy of the routines in force.
BillPrintService GetBillPrintService();

}  // namespace shell
