/*
 * Writes the master row by inserting it, updating it or leaving it alone, and settles
 * run.masterId, which the detail and completion steps then use. The checks come before the writes
 * and run on the same connection, so a refusal leaves through an exception with the transaction
 * still open to be rolled back. A refusal that has its own text puts it into run.message before
 * raising the abort marker; the engine keeps that text and writes no error-log line for it. The
 * lookup and statement queries are shared by the helpers, which close them before setting new SQL.
 */
#include "records/SaveMasterStep.h"

#include "core/TableKeys.h"
#include "platform/base/AppException.h"
#include "records/SaveReply.h"

namespace records {
namespace {

// Counts the rows that match the request's own condition, m_checkfld. On an edit that condition
// has to leave out the record being edited, because m_pkid is not added here and the record would
// otherwise count as its own duplicate.
void CheckDuplicate(SaveRun& run) {
  if (run.head.modalflag != kModalMasterData) return;
  run.lookup.Close();
  run.lookup.SetSQL(QStringLiteral("select count(") + run.head.m_pkname + QStringLiteral(") as iCnt from ") +
                    run.head.m_tbname + QStringLiteral(" where ") + run.head.m_checkfld);
  run.lookup.Open();
  if (run.lookup.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0) {
    // For a kind without a message of its own the text stays empty, and FailSaveRequest fills in
    // the general one.
    run.message = DuplicateMessage(run.head.billflag);
    throw plat::AbortMarker();
  }
}

bool CodeTaken(SaveRun& run) {
  run.lookup.Close();
  run.lookup.SetSQL(QStringLiteral("select count(") + run.head.m_pkname + QStringLiteral(") as iCnt from ") +
                    run.head.m_tbname + QStringLiteral(" where ") + run.CodeColumn() + QStringLiteral("=?"));
  // The code is bound as a parameter, so quotes in it need no treatment, unlike the parts of the
  // statement that come from the request as finished SQL.
  run.lookup.Bind(1, run.code);
  run.lookup.Open();
  return run.lookup.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0;
}

// The second argument tells the service which kind it gets: 0 for a bill, 1 for an invoice. Flag
// and table name must both fit, and the name is compared with case.
void CreateReferences(SaveRun& run, int id) {
  if (!run.Logged()) return;
  if (run.head.billflag == kBillFlagBill && run.head.m_tbname == QLatin1String("ss_sale")) {
    run.services.autoCreateBillReferences(id, 0, run.connection);
  } else if (run.head.billflag == kBillFlagInvoice && run.head.m_tbname == QLatin1String("ss_invoicebill")) {
    run.services.autoCreateBillReferences(id, 1, run.connection);
  }
}

void InsertMaster(SaveRun& run) {
  CheckDuplicate(run);
  // A code that was free when the window showed it may have been used by another save since. It is
  // then replaced by a new one instead of failing the save, and the reply returns the code really
  // stored.
  if (run.code.isEmpty() || CodeTaken(run)) {
    run.code = run.services.makeBillCode(run.head.m_billid, run.lookup, run.head.m_codeday);
  }
  const int key = core::GetNextTableKey(run.head.m_tbname, run.lookup, run.statement);
  run.statement.Close();
  // The code and the key are appended here, so m_fldname must contain neither and must name at
  // least one column. With fields a,b, values 1,2 and key 7 the statement ends in values(1,2,?,7).
  run.statement.SetSQL(QStringLiteral("insert into ") + run.head.m_tbname + QStringLiteral("(") +
                       run.head.m_fldname + QStringLiteral(",") + run.CodeColumn() + QStringLiteral(",") +
                       run.head.m_pkname + QStringLiteral(")values(") + run.head.m_content +
                       QStringLiteral(",?,") + QString::number(key) + QStringLiteral(")"));
  run.statement.Bind(1, run.code);
  run.statement.ExecSQL();
  CreateReferences(run, key);
  run.masterId = key;
}

// An edited bill leaves the invoice it was linked to: that invoice is summed
// while the bill counts as void, then the bill gets its own state back.
void RelinkEditedBill(SaveRun& run) {
  const QString id = QString::number(run.head.m_pkid);
  run.lookup.Close();
  run.lookup.SetSQL(QStringLiteral("select invoicebillid,billstate from ss_sale where saleid=") + id);
  run.lookup.Open();
  if (run.lookup.Data().IsEmpty()) return;  // gone: the update below fails the save
  const int invoiceId = run.lookup.FieldByName(QStringLiteral("invoicebillid")).AsInteger();
  const int state = run.lookup.FieldByName(QStringLiteral("billstate")).AsInteger();
  // A bill that was not linked to an invoice leaves no old sum to correct.
  if (invoiceId <= 0) return;
  run.statement.Close();
  run.statement.SetSQL(QStringLiteral("update ss_sale set billstate=2 where saleid=") + id);
  run.statement.ExecSQL();
  // The service is given the bill's id, so this must run while the row still holds the old link,
  // before UpdateMaster writes the new content. If bill 12 moves from invoice 5 to 6, invoice 5 is
  // summed here and invoice 6 in CompleteSaveRequest.
  run.services.recalcInvoiceAmounts(run.head.m_pkid, run.connection);
  run.statement.Close();
  run.statement.SetSQL(QStringLiteral("update ss_sale set billstate=") + QString::number(state) +
                       QStringLiteral(" where saleid=") + id);
  run.statement.ExecSQL();
}

// A bill or an invoice is edited only while it is still there and normal, and
// an invoice only while no bill has settled any of it: voided, audited,
// deleted or linked by a bill since its window read it, the save is refused
// inside the transaction, so a change landing between the window's own check
// and the write cannot be overwritten (an invoice's new amount is written as
// all unsettled).
void CheckDocumentStillOpen(SaveRun& run) {
  if (!run.Logged()) return;
  const bool bill = run.head.billflag == kBillFlagBill && run.head.m_tbname == QLatin1String("ss_sale");
  const bool invoice =
      run.head.billflag == kBillFlagInvoice && run.head.m_tbname == QLatin1String("ss_invoicebill");
  if (!bill && !invoice) return;
  run.lookup.Close();
  // The settled amount is selected for invoices only; ifnull makes an amount that was never filled
  // in count as 0.
  run.lookup.SetSQL(QStringLiteral("select billstate") +
                    (invoice ? QStringLiteral(",ifnull(yj_amt,0) as settled") : QString()) +
                    QStringLiteral(" from ") + run.head.m_tbname + QStringLiteral(" where ") +
                    run.head.m_pkname + QStringLiteral("=") + QString::number(run.head.m_pkid));
  run.lookup.Open();
  const bool gone = run.lookup.Data().IsEmpty();
  // The test for a missing row comes first, so that the fields are read only when there is a row.
  if (gone || run.lookup.FieldByName(QStringLiteral("billstate")).AsInteger() != 0 ||
      (invoice && run.lookup.FieldByName(QStringLiteral("settled")).AsFloat() != 0)) {
    run.message = kDocumentStateChangedText;
    throw plat::AbortMarker();
  }
}

void UpdateMaster(SaveRun& run) {
  CheckDuplicate(run);
  CheckDocumentStillOpen(run);
  // Runs after CheckDocumentStillOpen, so the temporary void state cannot be mistaken for one set
  // by somebody else.
  if (run.Logged() && run.head.billflag == kBillFlagBill) RelinkEditedBill(run);
  run.statement.Close();
  run.statement.SetSQL(QStringLiteral("update ") + run.head.m_tbname + QStringLiteral(" set ") +
                       run.head.m_content + QStringLiteral(" where ") + run.head.m_pkname +
                       QStringLiteral("=") + QString::number(run.head.m_pkid));
  // No affected row means that the record is gone. Without this error the detail rows would be
  // written for a master that does not exist.
  if (run.statement.ExecSQL() == 0) {
    throw plat::DbError(QStringLiteral("要修改的记录已不存在（%1 %2=%3）")
                            .arg(run.head.m_tbname, run.head.m_pkname)
                            .arg(run.head.m_pkid));
  }
  if (run.Logged()) run.masterUpdated = true;
  CreateReferences(run, run.head.m_pkid);
  run.masterId = run.head.m_pkid;
}

}  // namespace

QString DuplicateMessage(int billflag) {
  switch (billflag) {
    case kBillFlagProduct:
      return QStringLiteral("产品编号重复！");
    case kBillFlagStaff:
      return QStringLiteral("员工编号重复！");
    case kBillFlagRoom:
      return QStringLiteral("房间编号重复！");
    case kBillFlagDoor:
      return QStringLiteral("门牌号重复！");
    case kBillFlagCustomer:
      return QStringLiteral("客户户号重复！");
    default:
      return QString();
  }
}

void SaveMasterRecord(SaveRun& run) {
  switch (run.head.updateflag) {
    case kUpdateInsert:
      InsertMaster(run);
      break;
    case kUpdateEdit:
      UpdateMaster(run);
      break;
    default:
      // The master row is not touched, but its id is still needed: inserted detail rows get it as
      // their master key, and the reply returns it.
      run.masterId = run.head.m_pkid;
      break;
  }
}

}  // namespace records
