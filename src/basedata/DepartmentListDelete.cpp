// The deletion of the ticked departments of the department list.
#include <QStringList>

#include "basedata/TFrm_Clt_DepartmentList.h"
#include "core/DeleteWithReferenceCheck.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "ui/common/MessageSteps.h"
#include "ui/common/OverlaySteps.h"

namespace basedata {

// Takes the gate, copies the ticked rows into m_pendingDelete and starts the worker. If the gate
// is not free the call does nothing; once taken, it is released by the worker, not here.
void TFrm_Clt_DepartmentList::StartDeleteRows() {
  if (!m_gate.TryBegin()) return;
  // What the worker needs is read here: the ticked rows, bottom-most first.
  m_pendingDelete.clear();
  plat::ui::DataControllerFacade& rows = cxGrid1->DataController();
  const int count = rows.GetSelectedCount();
  // Counts down through the selection: with three ticked rows the positions run 2, 1, 0.
  for (int i = count - 1; i >= 0; --i) {
    PendingDelete row;
    // The index is kept only for the report's row number and the key only for the deletion, so the
    // worker needs nothing from the grid.
    row.rowIndex = rows.GetSelectedRowIndex(i);
    row.key = rows.GetRecordId(rows.SelectedRecordIndex(i)).toInt();
    m_pendingDelete << row;
  }
  // Started last, because the worker reads m_pendingDelete without a lock and the list must be
  // complete by then.
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_DepartmentList::DeleteRowsThread).Start();
}

void TFrm_Clt_DepartmentList::DeleteRowsThread(plat::ui::HandBack& back) {
  // Releases the gate on every way out, the rethrow below included. Declared first, it is
  // destroyed last, after the final step has been posted.
  struct EndGate {
    plat::ui::RefreshGate& gate;
    ~EndGate() { gate.End(); }
  } end{m_gate};
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextDeleting,
                               plat::ui::GridAfterHide::KeepPosition);
  });
  QString report;
  try {
    report = DeleteSelectedRows(back);
  } catch (const plat::ui::StepDropped&) {
    // This handler must stand before the general one, which would otherwise swallow the exception
    // and let the function go on posting steps.
    throw;
  } catch (...) {
    // The rows deleted so far are already gone from the list.
  }
  // Also reached after a swallowed failure, so the wait overlay shown above is taken down again.
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), plat::ui::GridAfterHide::KeepPosition);
  });
  if (!report.isEmpty()) back.Post([this, report] { ui::ShowInfoText(this, report); });
}

QString TFrm_Clt_DepartmentList::DeleteSelectedRows(plat::ui::HandBack& back) {
  QString report;
  QList<int> deleted;
  try {
    for (const PendingDelete& row : std::as_const(m_pendingDelete)) {
      const QString reason = core::DeleteWithReferenceCheck(
          QStringLiteral("aa_department"), QStringLiteral("departmentid=") + QString::number(row.key));
      if (reason.isEmpty()) {
        deleted << row.key;
      } else {
        // A refused row adds a line and the loop goes on; rowIndex 4 is reported as 序号5.
        report += QStringLiteral("序号") + QString::number(row.rowIndex + 1) + QStringLiteral("：") + reason +
                  QStringLiteral("\r\n");
      }
    }
  } catch (const std::exception& e) {
    report += QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！\r\n");
  }
  // Posted after the try block, so rows deleted before an exception also leave the list. The keys
  // are captured by copy because the local list is gone when this function returns.
  back.Post([this, deleted] { RemoveDeletedRows(deleted); });
  return report;
}

// Runs as a posted step, so the table may have been closed in the meantime. A key that is no
// longer found is skipped, and the controls are held off until all rows are removed.
void TFrm_Clt_DepartmentList::RemoveDeletedRows(const QList<int>& keys) {
  if (keys.isEmpty() || !FDM_Master1.Active()) return;
  FDM_Master1.DisableControls();
  for (const int key : keys) {
    if (FDM_Master1.Locate(QStringLiteral("departmentid"), key)) FDM_Master1.Delete();
  }
  FDM_Master1.EnableControls();
}

}  // namespace basedata
