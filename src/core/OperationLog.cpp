/*
 * Writes rows to xt_log, taking the keys and inserting through the same pair of queries. The
 * stand-alone form supplies a connection and a transaction, lets the single-row form do the work
 * and commits; the batch form reserves a block of keys and builds multi-row inserts itself. The
 * forms that receive queries leave the commit to their caller, so the log rows share the fate of
 * the caller's transaction.
 */
#include "core/OperationLog.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/TableKeys.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/rtl/Delphi.h"

namespace core {

void WriteOperationLog(plat::db::Query& readQuery, plat::db::Query& writeQuery, const QString& content,
                       const QString& billCode, int billId, int logFlag) {
  // The key comes first because its allocation is handed writeQuery too; the insert text and its
  // values must be set after that.
  const int key = GetNextTableKey(QStringLiteral("xt_log"), readQuery, writeQuery);
  writeQuery.Close();
  writeQuery.SetSQL(
      QStringLiteral("insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid)"
                     "values(?,?,?,?,?,?,?)"));
  writeQuery.Bind(1, CurrentStaffName.Get());
  writeQuery.Bind(2, plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), plat::Clock::Now()));
  writeQuery.Bind(3, content);
  writeQuery.Bind(4, billCode);
  writeQuery.Bind(5, billId);
  writeQuery.Bind(6, logFlag);
  writeQuery.Bind(7, key);
  writeQuery.ExecSQL();
}

void WriteOperationLogRow(const QString& content, int logFlag) {
  plat::db::Connection connection(DbPoolName);
  connection.Open();
  plat::db::TransactionGuard transaction(connection);
  plat::db::Query read(connection);
  plat::db::Query write(connection);
  WriteOperationLog(read, write, content, QString(), 0, logFlag);
  transaction.Commit();
}

void WriteOperationLogs(plat::db::Query& readQuery, plat::db::Query& writeQuery, const QString& content,
                        const QList<LoggedDocument>& documents, int logFlag) {
  // An empty list ends here, before a key is reserved or a statement built.
  if (documents.isEmpty()) return;
  const int first = ReserveTableKeys(QStringLiteral("xt_log"), int(documents.size()), readQuery, writeQuery);
  // Operator and time are read once, so rows spread over several statements still carry identical
  // values.
  const QString opName = CurrentStaffName.Get();
  const QString opDate = plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), plat::Clock::Now());
  constexpr int kRowsPerStatement = 100;  // 700 parameters, below every engine's limit
  // 250 documents make three passes, with start 0, 100 and 200 and count 100, 100 and 50.
  for (qsizetype start = 0; start < documents.size(); start += kRowsPerStatement) {
    const qsizetype count = std::min<qsizetype>(kRowsPerStatement, documents.size() - start);
    // Rebuilt on each pass because the number of placeholder groups must match the rows bound, and
    // the last pass may have fewer.
    QString sql =
        QStringLiteral("insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid)values");
    for (qsizetype i = 0; i < count; ++i)
      sql += i == 0 ? QStringLiteral("(?,?,?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?,?,?)");
    writeQuery.Close();
    writeQuery.SetSQL(sql);
    for (qsizetype i = 0; i < count; ++i) {
      const LoggedDocument& document = documents[start + i];
      // Parameters are numbered from 1 across the whole statement: the third row (i = 2) has base
      // 14 and fills 15 to 21.
      const int base = int(i) * 7;
      writeQuery.Bind(base + 1, opName);
      writeQuery.Bind(base + 2, opDate);
      writeQuery.Bind(base + 3, content);
      writeQuery.Bind(base + 4, document.billCode);
      writeQuery.Bind(base + 5, document.billId);
      writeQuery.Bind(base + 6, logFlag);
      // The offset counts from the start of the whole list, not of the pass: with first 501, start
      // 100 and i 3 the key is 604.
      writeQuery.Bind(base + 7, first + int(start + i));
    }
    writeQuery.ExecSQL();
  }
}

}  // namespace core
