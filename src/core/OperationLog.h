#pragma once
// The operation log xt_log: one row per change of a bill, an invoice or the
// system settings, and per printed bill, written inside the transaction of
// the operation that made the change.
#include <QList>
#include <QString>

#include "platform/db/Query.h"

namespace core {

// logflag: the kind of document a row is about.
enum LogFlag : int {
  kLogFlagBill = 0,        // income or expense bill (ss_sale)
  kLogFlagInvoice = 1,     // issued or received invoice (ss_invoicebill)
  kLogFlagSettings = 100,  // system settings (xt_accountset, xt_billconfig)
};

// Allocates the row's key ("xt_log", GetNextTableKey) and inserts the row with
// the operator CurrentStaffName and the current time. Both queries belong to
// the caller's connection with a transaction open; their texts are replaced.
// Commits nothing and catches nothing.
void WriteOperationLog(plat::db::Query& readQuery, plat::db::Query& writeQuery, const QString& content,
                       const QString& billCode, int billId, int logFlag);

// The row alone, in a transaction of its own on the data file, for a change
// made outside it (an upgrade of the program's files). Catches nothing.
void WriteOperationLogRow(const QString& content, int logFlag);

// One row of a run of log rows written together.
struct LoggedDocument {
  QString billCode;
  int billId = 0;
};

// The same for many documents at once (a printed batch): the keys are taken
// in one step and the rows inserted a hundred at a time, in the given order
// with ascending keys, all with the same content, flag, operator and time.
void WriteOperationLogs(plat::db::Query& readQuery, plat::db::Query& writeQuery, const QString& content,
                        const QList<LoggedDocument>& documents, int logFlag);

}  // namespace core
