/*
 * Applies one status change to each selected document in turn and gathers the refusals into a
 * report.
 */
#include "bills/BillStatusBatch.h"

#include "bills/BillStatusChange.h"
#include "core/ErrorLog.h"

namespace bills {

QString ApplyBillOperation(int kind, int operation, const QList<SelectedDocument>& selected,
                           const DocumentChanged& changed) {
  QString report;
  try {
    // The signed index can reach -1, which ends the loop and lets an empty selection fall straight
    // through.
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
      const SelectedDocument& document = selected[i];
      const QString message = ChangeBillState(kind, operation, document.id);
      if (message.isEmpty()) {
        if (changed) changed(document);
      } else {
        report += QStringLiteral("序号") + QString::number(document.position + 1) + QStringLiteral("：") +
                  message + QStringLiteral("\r\n");
      }
    }
  } catch (const std::exception& e) {
    // Appended, so refusals reported before the failure are kept.
    report += QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！\r\n");
  }
  return report;
}

}  // namespace bills
