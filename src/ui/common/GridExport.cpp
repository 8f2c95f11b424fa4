/*
 * Exports the rows of a grid to a file of the type picked in the save dialog. The right and the
 * row count are tested before the dialog opens, and the final target name is worked out before the
 * overwrite question, so question and writer agree on it. The rows are taken as a snapshot only
 * after that question. Success and failure each end in one message, while a cancelled dialog or a
 * declined overwrite ends silently.
 */
#include "ui/common/GridExport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTabWidget>

#include "core/ErrorLog.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/export/GridExporter.h"
#include "platform/grid/DataGrid.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/Prompts.h"

namespace ui {
namespace {

// The question before a file is replaced names it.
QString OverwriteQuestion(const QString& target) {
  return QStringLiteral("文件【%1】已存在，是否覆盖？").arg(QDir::toNativeSeparators(target));
}

using plat::ui::Answer;
using plat::ui::Prompt;

// The caption of the tab page that the grid sits on directly, if any.
std::optional<QString> TabPageCaption(const plat::ui::DataGrid* grid) {
  QWidget* page = grid->parentWidget();
  if (page == nullptr) return std::nullopt;
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is two levels above
  // the page. A grid nested deeper inside a page is not recognised and adds no caption.
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  const int index = tabs != nullptr ? tabs->indexOf(page) : -1;
  if (index < 0) return std::nullopt;
  return tabs->tabText(index);
}

plat::exporter::ExportType TypeOf(int filterIndex) {
  // The filter index is cast directly, so the ExportType values must follow the order of
  // kExportFilter, counted from 1. An index outside 1 to 5, such as 0 or 6, falls back to Xlsx.
  if (filterIndex < 1 || filterIndex > 5) return plat::exporter::ExportType::Xlsx;
  return static_cast<plat::exporter::ExportType>(filterIndex);
}

// Tied to a scope so that the normal cursor returns even when the snapshot or the writer throws,
// and before the closing message appears.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

QString DefaultExportName(const QWidget* window, const plat::ui::DataGrid* grid) {
  const QString stamp = plat::rtl::FormatDateTime(QStringLiteral("YYYYMMDDHHMMSS"), plat::Clock::Now());
  // A window titled "A" with its grid on tab "B" gives "A_B_" and the 14 digits; without a window
  // the name starts with "_".
  QString stem = window != nullptr ? window->windowTitle() : QString();
  if (std::optional<QString> tab = TabPageCaption(grid)) stem += QLatin1Char('_') + *tab;
  return stem + QLatin1Char('_') + stamp;
}

void ExportGridToFile(QWidget* window, plat::ui::DataGrid* grid, const std::optional<ExportRight>& right,
                      const QString& errorCode) {
  if (right && !core::HasRight(right->code)) {
    Prompt::Info(core::RightRefusalText(right->code, right->menuPath));
    return;
  }
  if (grid->DataController().GetRowCount() == 0) {
    Prompt::Info(QStringLiteral("当前无数据！"));
    return;
  }
  const QString proposed = DefaultExportName(window, grid);
  QString message;
  try {
    const plat::ui::SaveChoice choice = Prompt::SaveFile(proposed, kExportFilter, QStringLiteral("XLSX"), 1);
    if (choice.accepted) {
      // The writer puts the type's extension in place of the typed one: the
      // question and the message name the file really written.
      const plat::exporter::ExportType type = TypeOf(choice.filterIndex);
      const QString target = plat::exporter::ReplaceExtension(plat::rtl::Trim(choice.path),
                                                              plat::exporter::GridExporter::Extension(type));
      const bool exists = QFileInfo::exists(target);
      if (!exists || Prompt::Question(OverwriteQuestion(target)) == Answer::Yes) {
        WaitCursor cursor;
        const plat::ui::RowScope scope =
            grid->DataRowCheckBoxes() ? plat::ui::RowScope::Checked : plat::ui::RowScope::All;
        plat::exporter::DisplayedRows rows = grid->Snapshot(scope);
        // The title that the grid supplies wins; the window caption only fills an empty one.
        if (rows.title.isEmpty() && window != nullptr) rows.title = window->windowTitle();
        const QString written = plat::exporter::GridExporter::Write(rows, type, target);
        message = QStringLiteral("导出成功！已保存到本机电脑上：") + written;
      }
    }
  } catch (const std::exception& e) {
    // One handler serves the dialog, the snapshot and the writing, so the operator sees the same
    // text for each and the log holds the detail.
    core::WriteErrorLog(errorCode, core::ExceptionText(e), 0);
    message = QStringLiteral("导出失败！");
  }
  // The message is still empty when the operator cancelled or declined to overwrite.
  if (!message.isEmpty()) Prompt::Info(message);
}

std::optional<ExportRight> DrillDownExportRight(int summaryKind) {
  // 收支类别统计, 收支账户统计, 员工统计, 往来单位统计, 部门统计, 业务项目统计.
  static const int modules[] = {15, 16, 17, 18, 19, 20};
  // The kind is the index into the table: 0 gives module 15 and 5 gives module 20. A new kind
  // needs both a table entry and a wider bound here.
  if (summaryKind < 0 || summaryKind > 5) return std::nullopt;
  return ExportRight{core::RightCode(modules[summaryKind], core::kRightExport), core::kRightAdvicePathStaff};
}

}  // namespace ui
