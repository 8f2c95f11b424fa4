/*
 * Closes a logged save: SaveLogText turns the flags and totals left in the run by the master and
 * detail steps into one text, so CompleteSaveRequest has to run after both.
 */
#include "records/SaveCompletionStep.h"

#include "core/OperationLog.h"
#include "core/OperationLogTexts.h"

namespace records {

QString SaveLogText(const SaveRun& run) {
  if (run.head.updateflag == kUpdateInsert) return core::NewRecordLogText();
  core::UpdateLogPieces pieces;
  pieces.masterChanged = run.masterUpdated;
  pieces.detailsDeleted = run.detailDeleteTotal >= 1;
  pieces.detailsAdded = run.detailInsertTotal >= 1;
  pieces.detailsChanged = run.detailEditTotal >= 1;
  pieces.systemSettings = run.head.billflag == kBillFlagSettings;
  const QString text = core::UpdateLogText(pieces);
  // An empty text is passed on without the setting changes, because CompleteSaveRequest takes
  // empty to mean that no log row is written.
  return text.isEmpty() ? text : core::WithChangesLogText(text, run.settingChanges);
}

void CompleteSaveRequest(SaveRun& run) {
  if (!run.Logged()) return;
  const QString text = SaveLogText(run);
  if (!text.isEmpty()) {
    core::WriteOperationLog(run.lookup, run.statement, text, run.code, run.masterId, run.head.billflag);
  }
  if (run.head.billflag == kBillFlagBill) run.services.recalcInvoiceAmounts(run.masterId, run.connection);
}

}  // namespace records
