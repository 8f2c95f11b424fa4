#include "records/SaveEngine.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "records/DocumentChangeFollower.h"
#include "records/SaveAttachmentStep.h"
#include "records/SaveCompletionStep.h"
#include "records/SaveDetailStep.h"
#include "records/SaveMasterStep.h"
#include "records/SaveRun.h"
#include "records/SavedSinceStart.h"

namespace records {
namespace {

bool IsDocument(const SaveRun& run) {
  return run.Logged() && (run.head.billflag == kBillFlagBill || run.head.billflag == kBillFlagInvoice);
}

// Whether the save wrote a bill or an invoice, however it is flagged.
bool WritesDocument(const SaveRun& run) {
  const QString table = run.head.m_tbname.trimmed().toLower();
  return table == QStringLiteral("ss_sale") || table == QStringLiteral("ss_invoicebill");
}

// The code and amount a bill's or invoice's save stored, read inside its
// transaction; false when they cannot be read (the save goes on: the list is
// a help to the operator, not part of the record).
bool StoredDocument(SaveRun& run, SavedDocument& document) {
  if (!IsDocument(run) || run.masterId <= 0) return false;
  const QString table = run.head.m_tbname.trimmed().toLower();
  if (table != QStringLiteral("ss_sale") && table != QStringLiteral("ss_invoicebill")) return false;
  try {
    plat::db::Query stored(run.connection);
    stored.SetSQL(QStringLiteral("select billcode,t_amt from ") + table + QStringLiteral(" where ") +
                  run.head.m_pkname + QStringLiteral("=") + QString::number(run.masterId));
    stored.Open();
    if (stored.RecordCount() == 0) return false;
    document = {table == QStringLiteral("ss_invoicebill"), run.masterId,
                stored.FieldByName(QStringLiteral("billcode")).AsString(),
                stored.FieldByName(QStringLiteral("t_amt")).AsFloat()};
    return true;
  } catch (const std::exception& e) {
    core::WriteErrorLog(kSaveErrorCode, core::ExceptionText(e));
    return false;
  }
}

// The transaction work, from the connect to the commit.
void RunGuarded(SaveRun& run) {
  run.connection.ConnectionDefName = core::DbPoolName.Get();
  run.connection.Open();
  plat::db::TransactionGuard transaction(run.connection);
  SaveMasterRecord(run);
  SaveDetailTables(run);
  if (IsDocument(run)) SaveRequestAttachments(run);
  CompleteSaveRequest(run);
  SavedDocument document;
  const bool noted = StoredDocument(run, document);
  transaction.Commit();
  // Named again to the operator if the book turns out to be damaged.
  if (noted) NoteSavedDocument(document);
  // What shows figures of the book (today's counts on the start page) follows.
  if (WritesDocument(run)) DocumentChangeFollower::NoteChanged();
}

// Closes the queries and gives the connection back; after a commit nothing
// here may turn the save into a failure, so problems are only logged.
void Release(SaveRun& run) noexcept {
  try {
    run.lookup.Close();
    run.statement.Close();
    run.connection.Close();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kSaveErrorCode, core::ExceptionText(e));
  }
}

// A failure inside the transaction: the guard has rolled it back already.
void FailSaveRequest(SaveRun& run, const plat::AppException& failure) noexcept {
  if (!core::IsAbortMarker(failure)) core::WriteErrorLog(kSaveErrorCode, failure.Message());
  run.files.Rollback();
  if (run.message.isEmpty()) run.message = core::SaveFailedText(failure);
  run.masterId = 0;
}

}  // namespace

QJsonObject ExecuteSaveRequest(const QJsonObject& request) {
  return ExecuteSaveRequest(request, DefaultSaveServices());
}

QJsonObject ExecuteSaveRequest(const QJsonObject& request, const SaveServices& services) {
  SaveRun run(request, services);  // SaveRequestError before anything is opened
  try {
    RunGuarded(run);
    run.files.Commit();
  } catch (const plat::AppException& failure) {
    FailSaveRequest(run, failure);
  } catch (...) {
    run.files.Rollback();
    Release(run);
    throw;
  }
  Release(run);
  return SaveReply{run.message, run.masterId, run.code}.ToJson();
}

SaveReply ExecuteSave(const QJsonObject& request) { return SaveReply::FromJson(ExecuteSaveRequest(request)); }

}  // namespace records
