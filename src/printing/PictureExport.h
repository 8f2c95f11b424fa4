#pragma once
// Export of printed bills ("导出打印图片"): the bills selected in the bill
// query are printed with a chosen style in export mode (counted and logged
// like a print) and written to picture, PDF or workbook files in a chosen
// folder: one file per bill, or one file of all of them when the setting
// printfixed is on. File names come from the page, the row and the bill's
// own columns; every name component is made safe, so a file always lands in
// the chosen folder. Bills whose file could not be written are listed to the
// operator at the end.
#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

#include "core/Globals.h"
#include "shell/BillPrintService.h"

class QWidget;

namespace plat::db {
class MemTable;
}

namespace printing {

// What the export dialog's 确定 leaves for the export.
extern std::atomic<int> ExportPicturesOk;          // 1 after 确定 with a style, a type and a folder
extern std::atomic<int> ExportPicturesPrintCfgId;  // the style
extern std::atomic<int> ExportPicturesStyle;       // 0 JPG, 1 PDF, 2 PNG, 3 BMP, 4 GIF, 5 TIF, 6 XLS, 7 XLSX
extern core::SharedValue<QString> ExportPicturesFolder;  // ends with "/"

inline const QString kWaitTextExporting = QStringLiteral("正在导出打印图片，请稍候......");

struct ExportRequest {
  int styleId = 0;
  int fileType = 0;  // ExportPicturesStyle
  QString folder;    // ends with "/"
  int pageNo = 1;
  bool batch = false;               // printfixed: one file of all bills
  QList<shell::SelectedBill> rows;  // as the view lists the selection
};

// The extension of a file type (".jpg" ... ".xlsx"); empty outside 0 to 7.
QString ExportExtension(int fileType);
// A name component with "/", "\", NUL, control characters and the other
// characters file systems refuse replaced by "_", and a leading "." too.
QString SafeNameComponent(const QString& text);
// page_n_type_code_date_category (per bill, from the bill print columns of
// `printData`) or page_1_yyyyMMddHHmmss (batch), without folder or extension.
QString ExportBaseName(int pageNo, int n, const plat::db::MemTable* printData, const QDateTime& now);

// Runs the export on a worker under the wait overlay of `cover` (the main
// window): prints every bill from the last selected row to the first and
// writes its file on the GUI thread. `done` runs on the GUI thread at the end,
// after the list of bills that were not written (if any) was shown.
void StartExportPictures(QWidget* cover, const ExportRequest& request, std::function<void()> done);

// The bill query's entry: the dialog, then the export (GUI thread).
void ExportBills(QWidget* owner, int billKind, const QList<shell::SelectedBill>& rows, int pageNo,
                 std::function<void()> done);

}  // namespace printing
