/*
 * Changes the state of one stored document within a single transaction. ChangeBillState turns away
 * unknown kinds and operations, CheckDocument then reads the code and type and decides on a
 * refusal, ApplyChange writes the row, and a log row follows before the commit. The check has to
 * run before the change, because a delete removes the row from which the log takes its code and
 * type. Both queries use the same connection, so reads and writes belong to one transaction. A
 * failure reaches the caller as the text of the operation.
 */
#include "bills/BillStatusChange.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/OperationLog.h"
#include "core/OperationLogTexts.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/rtl/Delphi.h"
#include "records/DocumentChangeFollower.h"
#include "records/InvoiceSettlement.h"

namespace bills {
namespace {

using plat::db::Query;

const QString kErrorCodeStatusChange = QStringLiteral("B_10014");
const QString kStateChanged = QStringLiteral("单据状态已改变或已删除！");
const QString kVoidedOrDeleted = QStringLiteral("单据已作废或已删除！");

enum BillState : int { kStateNormal = 0, kStateVoided = 2 };

struct DocumentTable {
  QString table;
  QString key;
};

// Every kind other than kDocumentBill lands on the invoice table, so the kind must be checked
// beforehand, as ChangeBillState does.
DocumentTable TableOf(int kind) {
  if (kind == kDocumentBill) return {QStringLiteral("ss_sale"), QStringLiteral("saleid")};
  return {QStringLiteral("ss_invoicebill"), QStringLiteral("invoicebillid")};
}

// The refusal when the document is not in the state the operation needs.
QString StateRefusal(int kind, int operation) {
  // The two kinds word the same situation differently: voiding an already voided bill answers
  // kStateChanged, while voiding an already voided invoice answers kVoidedOrDeleted.
  if (kind == kDocumentBill) return operation == kOperationDelete ? kVoidedOrDeleted : kStateChanged;
  return operation == kOperationVoid ? kVoidedOrDeleted : kStateChanged;
}

// Any value besides void and unvoid is logged as a delete, which is right only after the range
// check in ChangeBillState.
core::StatusOperation LogOperation(int operation) {
  switch (operation) {
    case kOperationVoid:
      return core::StatusOperation::Void;
    case kOperationUnvoid:
      return core::StatusOperation::Unvoid;
    default:
      return core::StatusOperation::Delete;
  }
}

void Run(Query& write, const QString& sql) {
  write.Close();
  write.SetSQL(sql);
  write.ExecSQL();
}

// billstate 2 with the operator and the time of the void.
void MarkVoided(Query& write, const DocumentTable& document, const QString& where) {
  write.Close();
  // Table name and condition are joined in as text because a placeholder can only stand for a
  // value; the staff name is bound, so a quote in it cannot end the statement early.
  write.SetSQL(QStringLiteral("update ") + document.table +
               QStringLiteral(" set billstate=2,zf_name=?,zfdate=?") + where);
  write.Bind(1, core::CurrentStaffName.Get());
  write.Bind(2, plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), plat::Clock::Now()));
  write.ExecSQL();
}

// The change statements of the operation; a bill's linked invoice is settled
// again inside the same transaction.
void ApplyChange(plat::db::Connection& connection, Query& write, int kind, int operation, int id) {
  const DocumentTable document = TableOf(kind);
  const QString where = QStringLiteral(" where ") + document.key + QLatin1Char('=') + QString::number(id);
  const bool bill = kind == kDocumentBill;
  switch (operation) {
    case kOperationVoid:
      MarkVoided(write, document, where);
      // Runs after the new state is written and on the same connection, so the sums are taken from
      // the uncommitted row. It is given the bill's id, not the invoice's.
      if (bill) records::RecalcInvoiceAmounts(id, connection);
      break;
    case kOperationUnvoid:
      // Takes back all three columns MarkVoided sets, so a restored row keeps no trace of who
      // voided it or when.
      Run(write, QStringLiteral("update ") + document.table +
                     QStringLiteral(" set billstate=0,zf_name='',zfdate=null") + where);
      if (bill) records::RecalcInvoiceAmounts(id, connection);
      break;
    case kOperationDelete:
      if (bill) {
        // Out of the settlement first, while the row still names its invoice.
        Run(write, QStringLiteral("update ss_sale set billstate=2") + where);
        records::RecalcInvoiceAmounts(id, connection);
      }
      // An invoice comes here directly from the check; a bill has already been set to state 2 and
      // settled by the lines above.
      Run(write, QStringLiteral("delete from ") + document.table + where);
      break;
  }
}

// "" when the document may change; otherwise the refusal. Reads the code and
// type of the document for the log row on the way.
QString CheckDocument(Query& read, int kind, int operation, int id, QString& billCode, int& billType) {
  const DocumentTable document = TableOf(kind);
  const QString idText = QString::number(id);
  read.Close();
  read.SetSQL(QStringLiteral("select billcode,billtype from ") + document.table + QStringLiteral(" where ") +
              document.key + QLatin1Char('=') + idText);
  read.Open();
  // Without a row, billCode and billType keep the caller's defaults; the count below then finds
  // nothing either and the operation is refused.
  if (!read.Data().IsEmpty()) {
    billCode = read.FieldByName(QStringLiteral("billcode")).AsString();
    billType = read.FieldByName(QStringLiteral("billtype")).AsInteger();
  }

  // Operation 1 needs state 2, operations 0 and 2 need state 0. A voided document therefore has to
  // be restored before it can be deleted.
  const int required = operation == kOperationUnvoid ? kStateVoided : kStateNormal;
  read.Close();
  read.SetSQL(QStringLiteral("select count(*) as iCnt from ") + document.table +
              QStringLiteral(" where billstate=") + QString::number(required) + QStringLiteral(" and ") +
              document.key + QLatin1Char('=') + idText);
  read.Open();
  // A missing row and a row in another state both count 0, so they share one refusal.
  if (read.FieldByName(QStringLiteral("iCnt")).AsInteger() == 0) return StateRefusal(kind, operation);

  if (kind == kDocumentInvoice && operation != kOperationUnvoid) {
    // Any bill, voided ones too, keeps the invoice.
    read.Close();
    // One referring bill is enough to refuse, and the lowest saleid makes the named bill the same
    // on each try.
    read.SetSQL(QStringLiteral("select billcode from ss_sale where invoicebillid=") + idText +
                QStringLiteral(" order by saleid limit 1"));
    read.Open();
    if (!read.Data().IsEmpty()) {
      return QStringLiteral("单据已被【") + read.FieldByName(QStringLiteral("billcode")).AsString() +
             QStringLiteral("】引用，请先删除！");
    }
  }
  return QString();
}

}  // namespace

QString BillOperationFailureText(int operation) {
  switch (operation) {
    case kOperationVoid:
      return QStringLiteral("作废失败！");
    case kOperationUnvoid:
      return QStringLiteral("反作废失败！");
    case kOperationDelete:
      return QStringLiteral("删除失败！");
    // Texts for 3 and 4 exist although ChangeBillState refuses both operations: a call with 3
    // returns this text as its failure.
    case 3:
      return QStringLiteral("审核失败！");
    case 4:
      return QStringLiteral("反审核失败！");
    default:
      return QStringLiteral("操作失败！");
  }
}

QString ChangeBillState(int kind, int operation, int id) {
  const QString failure = BillOperationFailureText(operation);
  // Has to come before the helpers, which do not reject odd values: kind 5 would be treated as an
  // invoice by TableOf.
  if ((kind != kDocumentBill && kind != kDocumentInvoice) || operation < kOperationVoid ||
      operation > kOperationDelete) {
    // Audit and unaudit are not offered; nothing else is a status operation.
    core::WriteErrorLog(
        kErrorCodeStatusChange,
        QStringLiteral("unknown status operation %1 on document kind %2").arg(operation).arg(kind));
    return failure;
  }
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    // Locals are destroyed in reverse order, so the queries go before the guard and the guard
    // before the connection it works on.
    plat::db::TransactionGuard transaction(connection);
    Query read(connection);
    Query write(connection);

    QString billCode;
    int billType = 0;
    const QString refusal = CheckDocument(read, kind, operation, id, billCode, billType);
    if (!refusal.isEmpty()) return refusal;  // the guard rolls back; nothing was written

    ApplyChange(connection, write, kind, operation, id);
    const QString content = kind == kDocumentBill
                                ? core::BillStatusLogText(LogOperation(operation), billType)
                                : core::InvoiceStatusLogText(LogOperation(operation), billType);
    // Written before the commit, so the change and its log row are kept or lost together.
    core::WriteOperationLog(read, write, content, billCode, id, kind);
    transaction.Commit();
    // Comes after the commit, so a refused or rolled back change is not announced.
    records::DocumentChangeFollower::NoteChanged();
  } catch (const std::exception& e) {
    // An abort marker is left out of the error log, but the caller still gets the failure text.
    if (!core::IsAbortMarker(e)) core::WriteErrorLog(kErrorCodeStatusChange, core::ExceptionText(e));
    return failure;
  }
  return QString();
}

}  // namespace bills
