#pragma once
// Saving the rows of a window's main grid to a file, as the export command of
// every list and report window does: the window's export right, the empty
// test, the save dialog with the proposed name (caption + "_" + the 14-digit
// local time), the overwrite question for the file that will really be
// written, the writing and the closing message. Main thread.
#include <QString>
#include <optional>

class QWidget;

namespace plat::ui {
class DataGrid;
}

namespace ui {

// The export right of a window and the menu path its refusal names.
struct ExportRight {
  QString code;      // seven-digit right code, operation 06
  QString menuPath;  // core::kRightAdvicePathBaseData or core::kRightAdvicePathStaff
};

inline const QString kExportErrorCode = QStringLiteral("gridtofile_10000");
inline const QString kExportErrorCodeBanded = QStringLiteral("gridtofile_10001");
inline const QString kExportFilter = QStringLiteral(
    "Excel2007 文件(*.xlsx)|*.XLSX|Excel2003 文件(*.xls)|*.XLS|文本文件(*.txt)|*.TXT|HTML文件(*.html)|*.html|"
    "XML文件(*.xml)|*.xml");

// The proposed file name (without extension): the window's caption, "_" and
// the tab page's caption when the grid sits directly on a page of a tab
// widget, then "_" and the local time "yyyyMMddHHmmss".
QString DefaultExportName(const QWidget* window, const plat::ui::DataGrid* grid);

// The export command. `right` empty: no right test (the log windows).
// `errorCode`: kExportErrorCode, or kExportErrorCodeBanded for banded reports.
// A grid that shows tick boxes on its rows exports the ticked rows (all rows
// when none is ticked); any other grid exports every row.
void ExportGridToFile(QWidget* window, plat::ui::DataGrid* grid, const std::optional<ExportRight>& right,
                      const QString& errorCode = kExportErrorCode);

// The export right that the drill-down detail report tests, chosen by the kind
// of summary report that opened it (0 to 5); none for any other kind.
std::optional<ExportRight> DrillDownExportRight(int summaryKind);

}  // namespace ui
