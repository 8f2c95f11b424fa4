/*
 * Turns the selected bills into files in a folder. ExportBills runs the dialog, copies the choices
 * it left in the shared variables into a request, and StartExportPictures hands that to a worker.
 * The worker prepares a bill in the data module's report and then has the GUI thread write it
 * before the next one is prepared, because they all use the same report. Failures are gathered on
 * the way and shown in one box at the end.
 */
#include "printing/PictureExport.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

#include "core/ErrorLog.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/report/ExportFilter.h"
#include "platform/report/TfrxReport.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerTask.h"
#include "printing/BatchPrint.h"
#include "printing/BillPrintEngine.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "settings/SettingsValues.h"

namespace printing {

std::atomic<int> ExportPicturesOk{0};
std::atomic<int> ExportPicturesPrintCfgId{0};
std::atomic<int> ExportPicturesStyle{0};
core::SharedValue<QString> ExportPicturesFolder;

namespace {

using plat::report::ExportKind;

// The position is the file type, so this order must match the extensions in ExportExtension: type
// 5 is Tiff here and ".tif" there. A new type also means widening the 0 to 7 checks.
const ExportKind kKinds[] = {ExportKind::Jpeg, ExportKind::Pdf,  ExportKind::Png, ExportKind::Bmp,
                             ExportKind::Gif,  ExportKind::Tiff, ExportKind::Xls, ExportKind::Xlsx};

// A missing column gives empty text, so the file name keeps its underscores around an empty part.
// The cast only allows the lookup; the table is not changed.
QString Column(const plat::db::MemTable& table, const char16_t* name) {
  auto& t = const_cast<plat::db::MemTable&>(table);
  plat::db::Field* field = t.FindField(QString::fromUtf16(name));
  return field == nullptr ? QString() : field->AsString();
}

// A missing column, a null and an invalid date all give the same placeholder, so the date part of
// a file name is never empty.
QString DateColumn(const plat::db::MemTable& table, const char16_t* name) {
  auto& t = const_cast<plat::db::MemTable&>(table);
  plat::db::Field* field = t.FindField(QString::fromUtf16(name));
  // A bill without the date shows the zero date of the date type.
  if (field == nullptr || field->IsNull()) return QStringLiteral("1899-12-30");
  const QDateTime value = field->AsDateTime();
  return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("1899-12-30");
}

// Writes what the report holds to the file (GUI thread); false when nothing was written.
bool WriteFile(int fileType, const QString& path, QString* why) {
  // Returns with `why` untouched, so the caller's message then holds the path alone.
  if (fileType < 0 || fileType > 7 || data::Clt_DM1 == nullptr) return false;
  plat::report::ExportFilter filter(kKinds[fileType]);
  filter.ShowDialog = false;
  // Picture formats are kept to one file, so the output goes under the single name built for it.
  if (filter.IsPicture()) {
    filter.SeparateFiles = false;
    filter.ShowProgress = false;
    filter.Resolution = 96;
  } else {
    // Of the remaining types only the workbooks, 6 and 7, show progress; PDF does not.
    filter.ShowProgress = fileType >= 6;
  }
  filter.FileName = path;
  try {
    return data::Clt_DM1->Report.Export(filter);
  } catch (const std::exception& e) {
    *why = core::ExceptionText(e);
    return false;
  }
}

// Runs on the worker. The cover window is touched only inside posted steps, which check first that
// it still exists.
void ExportPicturesThread(plat::ui::HandBack& back, QPointer<QWidget> cover, ExportRequest request,
                          std::function<void()> done) {
  back.Post([cover] {
    if (cover) plat::ui::ShowWaitOverlayOn(cover, true, kWaitTextExporting);
  });
  QStringList failures;
  // Logs each failure at once but keeps its text for the box at the end, so a long export is not
  // halted by messages.
  auto fail = [&failures](const QString& what) {
    failures << QStringLiteral("操作失败：") + what + QStringLiteral("！");
    core::WriteErrorLog(QStringLiteral("ExportPictures_10000"), what);
  };
  const QString extension = ExportExtension(request.fileType);
  plat::fs::ForceDirectories(request.folder);  // a folder that cannot be made fails each write
  // The report is written on the GUI thread; what failed comes back to the worker.
  auto step = [&back, &fail, folder = request.folder, pageNo = request.pageNo, fileType = request.fileType,
               extension](int n, bool batch) {
    // Ask returns the step's answer, so the worker waits here and cannot lay out the next bill
    // while this one is being written. An empty answer means the file was written.
    const QString failure = back.Ask(
        [folder, pageNo, fileType, extension, n, batch] {
          // A single bill takes its name from the row PrintSaleBill has just loaded; a batch has
          // no one bill to name, and the null pointer selects the time-stamped name.
          const plat::db::MemTable* bill =
              batch || data::Clt_DM1 == nullptr ? nullptr : &data::Clt_DM1->FDM_PrintData1;
          const QString name = folder + ExportBaseName(pageNo, n, bill, plat::Clock::Now()) + extension;
          QString why;
          if (WriteFile(fileType, name, &why)) return QString();
          return why.isEmpty() ? QDir::toNativeSeparators(name)
                               : QDir::toNativeSeparators(name) + QStringLiteral("，") + why;
        },
        QString());
    if (!failure.isEmpty()) fail(failure);
  };
  try {
    if (request.rows.isEmpty()) {
      // Nothing ticked: nothing is printed or written (the report may still
      // hold an earlier bill, which must not be written under a new name).
    } else if (request.batch) {
      QList<int> ids;
      // The ids are turned round so the batch follows the same last-to-first order as the single
      // exports below.
      for (int i = request.rows.size() - 1; i >= 0; --i) ids << request.rows.at(i).saleId;
      const PrintOutcome outcome = PrepareSaleBills(ids, request.styleId, true);
      if (outcome.ok)
        step(1, true);
      else
        fail(outcome.reason);
    } else {
      for (int i = request.rows.size() - 1; i >= 0; --i) {
        const shell::SelectedBill& row = request.rows.at(i);
        // Export mode leaves the pages in the report for step to write. Failure reporting is
        // switched off because fail collects the reason.
        const PrintOutcome outcome =
            PrintSaleBill(0, row.saleId, nullptr, 0, request.styleId, true, nullptr, false);
        if (!outcome.ok) {
          fail(outcome.reason);
          // One failed bill does not stop the others. Skipping step matters, since the report may
          // still hold an earlier bill.
          continue;
        }
        // The number comes from the bill's row, not from the order of writing: row 0 gives 1 even
        // though it may be written last.
        step(row.row + 1, false);
      }
    }
  } catch (const std::exception& e) {
    fail(core::ExceptionText(e));
  }
  // The overlay goes before the box appears, and `done` runs last, even when the window has been
  // closed.
  back.Post([cover, failures, done] {
    if (cover) plat::ui::ShowWaitOverlayOn(cover, false, QString());
    if (!failures.isEmpty()) plat::ui::Prompt::Info(failures.join(QStringLiteral("\r\n")));
    if (done) done();
  });
}

}  // namespace

QString ExportExtension(int fileType) {
  static const char* const kExt[] = {".jpg", ".pdf", ".png", ".bmp", ".gif", ".tif", ".xls", ".xlsx"};
  return fileType >= 0 && fileType <= 7 ? QString::fromLatin1(kExt[fileType]) : QString();
}

// Replaces one character by one, so the length stays: "A/B:1" becomes "A_B_1". Only a dot in first
// place is replaced, and empty text stays empty.
QString SafeNameComponent(const QString& text) {
  static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
  QString safe;
  safe.reserve(text.size());
  for (QChar c : text)
    safe += (c.unicode() < 0x20 || c.unicode() == 0x7F || kRefused.contains(c)) ? QChar('_') : c;
  if (safe.startsWith(QLatin1Char('.'))) safe[0] = QLatin1Char('_');
  return safe;
}

// Page 2, number 5 and a bill without a date give "2_5_收入_A01_1899-12-30_房租". The date skips
// SafeNameComponent because it holds only digits and hyphens.
QString ExportBaseName(int pageNo, int n, const plat::db::MemTable* printData, const QDateTime& now) {
  QString base;
  if (printData == nullptr) {
    base = now.toString(QStringLiteral("yyyyMMddHHmmss"));
  } else {
    base =
        QStringList{SafeNameComponent(Column(*printData, u"单据类型")),
                    SafeNameComponent(Column(*printData, u"单据编号")), DateColumn(*printData, u"记账日期"),
                    SafeNameComponent(Column(*printData, u"收支类别"))}
            .join(QLatin1Char('_'));
  }
  return QString::number(pageNo) + QLatin1Char('_') + QString::number(n) + QLatin1Char('_') + base;
}

void StartExportPictures(QWidget* cover, const ExportRequest& request, std::function<void()> done) {
  const QPointer<QWidget> guard(cover);
  // Null when the cover is null or is no WorkerHost; Launch receives it either way.
  auto* host = dynamic_cast<plat::ui::WorkerHost*>(cover);
  // The export finishes and reports even when its window was closed meanwhile:
  // its steps take no window guard; the overlay checks the window itself.
  plat::ui::WorkerTask::Launch(
      host, plat::ui::WindowGuard(),
      [guard, request, done](plat::ui::HandBack& back) { ExportPicturesThread(back, guard, request, done); });
}

void ExportBills(QWidget* owner, int billKind, const QList<shell::SelectedBill>& rows, int pageNo,
                 std::function<void()> done) {
  auto* dialog = new TFrm_Clt_FrxExport1(owner);
  dialog->StyleKind = billKind;
  plat::ui::RunModal(dialog);
  plat::ui::ReleaseWindow(dialog);
  // Without a confirmed choice nothing is exported and `done` is not called.
  if (ExportPicturesOk != 1) return;
  ExportRequest request;
  request.styleId = ExportPicturesPrintCfgId;
  request.fileType = ExportPicturesStyle;
  request.folder = ExportPicturesFolder.Get();
  request.pageNo = pageNo;
  // The setting is copied with the other choices, so changing it later does not affect an export
  // already under way.
  request.batch = settings::PrintFixed;
  request.rows = rows;
  // The overlay belongs on the whole top-level window, not just on the owner; without an owner the
  // export runs with no overlay.
  QWidget* cover = owner != nullptr ? owner->window() : nullptr;
  StartExportPictures(cover, request, std::move(done));
}

}  // namespace printing
