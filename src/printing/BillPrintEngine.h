#pragma once
// The bill print engine: one income or expense bill (an ss_sale row) through
// a print style (a pr_printcfg row and its template in the Print folder) into
// the data module's report, with the company name and the style's custom
// title in its titles; every print and export is counted in the bill's
// printqty and written to the operation log in one transaction. The same
// routine opens the designer on a style and previews a style without a bill.
//
// A print that cannot be made counts and logs nothing: the style row, the
// template and the report are checked and the bill is laid out before the
// transaction, and a print that needs a printer finds one first.
#include <QList>
#include <QString>
#include <exception>

class QWidget;

namespace plat::db {
class MemTable;
}
namespace plat::report {
class TfrxReport;
}

namespace printing {

// The columns of a style that a print reads.
struct PrintStyle {
  int printcfgid = 0;
  QString PrintFile;
  QString MydefineName;
  QString stylename;
  int flag = 0;
};

// How a run ended. `reason` is the failure without the "操作失败：" and "！"
// that the operator sees around it.
struct PrintOutcome {
  bool ok = true;
  QString reason;
  static PrintOutcome Failed(const QString& reason) { return {false, reason}; }
};

// Error-log codes of the print routines.
inline const QString kErrorCodePrint = QStringLiteral("PrintSaleBill_10000");
inline const QString kErrorCodeBatchPrint = QStringLiteral("PrepareSaleBills_10000");

// Where templates live: AppBaseDir + "/Print/" (ending with "/"), a style's
// template, and the factory sample of a kind (0 income, 1 expense; empty for
// any other kind).
QString TemplateFolder();
// The template file of a style: AppBaseDir + "/Print/" + printFile; empty
// for a name that could reach outside that folder (see SafeTemplateName), so
// a foreign or tampered pr_printcfg row never reads, writes or deletes
// anything else.
QString TemplatePath(const QString& printFile);
// A bare file name: not empty and without "/", "\" or "..".
bool SafeTemplateName(const QString& printFile);
QString SampleTemplatePath(int styleKind);

// ---- the steps, shared with the batch print --------------------------------------
// Reads the style row into `printFile`. Throws ReportError "打印样式不存在"
// when there is none, DbError when the query fails.
PrintStyle LoadPrintStyle(plat::db::MemTable& printFile, int styleId);
// Loads the style's template into the report. Throws ReportError
// "样式文件不存在或丢失" when the file is missing or is no template.
void LoadStyleTemplate(plat::report::TfrxReport& report, const PrintStyle& style);
// The column list of the bill print data set.
QString BillPrintColumns();
// Reads the bill with the bill print columns into `printData` (no row when
// the bill does not exist) and returns its code. Throws DbError when the
// query fails.
QString LoadPrintBill(plat::db::MemTable& printData, int saleId);
// "Title" gets company name + custom title, then ApplyReportTitle.
void SetReportTitles(plat::report::TfrxReport& report, const PrintStyle& style);
// "【打印】单据【<style>】" or "【导出打印图片】单据【<style>】".
QString PrintLogText(const QString& styleName, bool exportMode);

struct PrintedBill {
  int saleId = 0;
  QString billCode;
};
// One transaction: per bill, in order, an xt_log row and printqty + 1.
// Throws (and rolls everything back) on any failure.
void RecordPrints(const QList<PrintedBill>& bills, const QString& styleName, bool exportMode);
// The list's own copy of a counted bill: printqty + 1 in the row whose saleid
// matches, when there is one and the table has the column. GUI thread when
// the table is shown in a grid.
void RaiseListCount(plat::db::MemTable* listSet, int saleId);

// The message of a failure as a reason: without a closing "！".
QString FailureReason(const std::exception& e);
// Shows "操作失败：" + reason + "！" and writes the error-log line. Any thread.
void ReportPrintFailure(const QString& code, const QString& reason);

// The bill print engine. DesignMode non-zero opens the designer; SaleId below
// 1 previews the titled template without a bill; otherwise the bill is laid
// out, counted and logged, and then left prepared in the report (ExportMode),
// shown in the preview (CurrentPrintPreview) or printed without a dialog.
// ListSet, when UpdateListCount is 1, gets its row's printqty raised after
// the commit. A failure is reported ("操作失败：" box and error-log line)
// unless reportFailure is false; callers that print many bills report once.
// GUI thread, except export mode, which runs on any thread.
PrintOutcome PrintSaleBill(int DesignMode, int SaleId, plat::db::MemTable* ListSet, int UpdateListCount,
                           int StyleId, bool ExportMode, QWidget* parent = nullptr,
                           bool reportFailure = true);

}  // namespace printing
