/*
 * Adapts the shared document query window to income and expense bills: the overrides hand the base
 * class its list source, captions, search conditions and right codes, most of them chosen by
 * BillKind. Opening a bill and printing both start with a read on a worker, and the window thread
 * goes on with its result. Printing and picture export go through functions held by the bill print
 * service, which may be unset, so they are tested before use. After an edit, a print or an export,
 * the affected rows are read again.
 */
#include "bills/TFrm_SS_SaleQuery1.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "bills/BillPrintReads.h"
#include "bills/QueryConditions.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WorkerTask.h"
#include "settings/SettingsValues.h"
#include "shell/BillPrintService.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"

namespace bills {
TFrm_SS_SaleQuery1::TFrm_SS_SaleQuery1(QWidget* owner)
    : DocumentQueryWindow(owner, shell::QueryWindowType == 0 ? 0 : 1, 0) {
  setObjectName(QStringLiteral("Frm_SS_SaleQuery1"));
  // Run from this constructor's body, so a virtual call made inside it reaches the overrides
  // below; from the base constructor it would not.
  FormShow();
  N11->setEnabled(static_cast<bool>(shell::GetBillPrintService().ExportBills));
  connect(N11, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N11Click);
}

DocumentListSql TFrm_SS_SaleQuery1::ListSql() const {
  return {core::SaleListFrom, core::SaleListFields, QStringLiteral("ss_sale"), QStringLiteral("saleid")};
}

QString TFrm_SS_SaleQuery1::Caption() const {
  return BillKind != 0 ? QStringLiteral("支出查询") : QStringLiteral("收入查询");
}

QString TFrm_SS_SaleQuery1::LayoutName() const {
  return BillKind != 0 ? QStringLiteral("支出查询主项") : QStringLiteral("收入查询主项");
}

QStringList TFrm_SS_SaleQuery1::SearchItems() const { return BillSearchItems(); }

QString TFrm_SS_SaleQuery1::SearchConditionFor(int item, const QString& typed) const {
  return BillSearchCondition(item, typed);
}

// The window's prefix comes first, then the operation: "07" gives "0101007" for income and
// "0101207" for expense.
QString TFrm_SS_SaleQuery1::RightCode(const QString& operation) const {
  return (BillKind == 0 ? QStringLiteral("01010") : QStringLiteral("01012")) + operation;
}

QString TFrm_SS_SaleQuery1::RightsWindowName() const { return Caption(); }

void TFrm_SS_SaleQuery1::OpenDocument(int id, int type) {
  if (m_opening) return;  // the same command again while the bill is read
  m_opening = true;
  plat::ui::WorkerTask::Run(
      this, [id] { return ReadPrintCount(id); },
      [this, id, type](int printCount) {
        // The question and the editor are modal: they run once this step has
        // returned, so that the worker ends meanwhile.
        QTimer::singleShot(0, this, [this, id, type, printCount] { OpenReadDocument(id, type, printCount); });
      });
}

void TFrm_SS_SaleQuery1::OpenReadDocument(int id, int type, int printCount) {
  // Cleared before the question, so that a refusal there still lets the bill be opened again.
  m_opening = false;
  if (printCount > 0 && plat::ui::Prompt::Question(QStringLiteral("单据已被打印，是否确定再次修改？")) !=
                            plat::ui::Answer::Yes) {
    return;
  }
  // A result of 0 leaves the list as it is; any other reads this one row again.
  if (TFrm_AA_ModalEdit1::OpenBill(this, id, type, 0) != 0) StartRefreshRow(id);
}

void TFrm_SS_SaleQuery1::CopyDocument(int id, int type) {
  shell::TFrm_Main* main = shell::Frm_Main;
  if (main == nullptr) return;
  // The main window tests the new-bill right; a refused copy leaves no request behind.
  const bool allowed = core::HasRight(type == 0 ? core::RightCode(9, core::kRightBrowse)
                                                : core::RightCode(11, core::kRightBrowse));
  // CopyBillToNewWindow takes only the type, so the bill's id travels in this global and must be
  // set before the call.
  core::CopySourceSaleId = id;
  main->CopyBillToNewWindow(type);
  if (!allowed) core::CopySourceSaleId = 0;
}

bool TFrm_SS_SaleQuery1::CanPrint() const {
  return static_cast<bool>(shell::GetBillPrintService().PrintBills);
}

// Walks the selection backwards: ids 4, 7, 9 come out as 9, 7, 4.
QList<int> TFrm_SS_SaleQuery1::PrintOrder() const {
  QList<int> ids;
  const QList<SelectedRowKey> rows = SelectedRows();
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) ids.append(it->id);
  return ids;
}

void TFrm_SS_SaleQuery1::PrintCommand() {
  if (!CheckRight(QStringLiteral("07"), QStringLiteral("打印"))) return;
  // Copied on the window thread, so the worker does not touch the window.
  const int kind = BillKind;
  plat::ui::WorkerTask::Run(
      this, [kind] { return ReadPrintStyles(kind); },
      [this](QList<PrintStyleEntry> styles) { ShowPrintMenu(styles); });
}

void TFrm_SS_SaleQuery1::ShowPrintMenu(const QList<QPair<int, QString>>& styles) {
  // The old menu is a child of the window and would otherwise stay until the window goes;
  // deleteLater frees it from the event loop, not in the middle of this call.
  if (PM_Print != nullptr) PM_Print->deleteLater();
  PM_Print = new QMenu(this);
  for (const auto& style : styles) {
    QAction* item = PM_Print->addAction(style.second);
    item->setObjectName(QStringLiteral("DefaultName_") + QString::number(style.first));
    const int id = style.first;
    connect(item, &QAction::triggered, this, [this, id] { PrintSelectedBills(id); });
  }
  // popup returns at once; the choice arrives later through the triggered connection of its item.
  PM_Print->popup(SpeedButton19->mapToGlobal(QPoint(0, SpeedButton19->height())));
}

void TFrm_SS_SaleQuery1::PrintSelectedBills(int printStyleId) {
  PrintStyleId = printStyleId;
  const QList<int> ids = PrintOrder();
  if (ids.isEmpty()) return;
  const auto print = shell::GetBillPrintService().PrintBills;
  if (!print) return;
  // The rows are read again once the printer has stored the new counts.
  const QPointer<TFrm_SS_SaleQuery1> self(this);
  // The window may be closed before the printer answers: the guarded pointer is then null, and the
  // ids are the callback's own copy.
  print(this, ids, printStyleId, [self, ids] {
    if (self) self->StartRefreshRows(ids);
  });
}

void TFrm_SS_SaleQuery1::N11Click() {
  const auto exportBills = shell::GetBillPrintService().ExportBills;
  if (!exportBills) return;
  if (!CheckRight(QStringLiteral("07"), QStringLiteral("打印"))) return;
  if (!FDM_Master1.Active() || FDM_Master1.RecordCount() == 0) return;
  QList<shell::SelectedBill> rows;
  // Rows go in selection order here, not reversed as in PrintOrder, each with its position.
  for (const SelectedRowKey& row : SelectedRows()) rows.append({row.position, row.id});
  const QPointer<TFrm_SS_SaleQuery1> self(this);
  // Without paging the page passed is 1.
  exportBills(this, BillKind, rows, PagedMode != 0 ? CurrentPage : 1, [self, rows] {
    if (!self) return;
    QList<int> ids;
    for (const shell::SelectedBill& row : rows) ids << row.saleId;
    self->StartRefreshRows(ids);
  });
}

}  // namespace bills

#include "moc_TFrm_SS_SaleQuery1.cpp"
