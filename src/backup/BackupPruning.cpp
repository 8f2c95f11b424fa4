/*
 * Prunes in two stages: expired log rows are deleted and committed first, and the paths they named
 * then drive the removal of archive files. The stages run in that order because a database failure
 * must end the run before a file is touched. Each file is checked again against the rows that
 * remain.
 */
#include "backup/BackupPruning.h"

#include <QFile>
#include <QStringList>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

inline const QString kPruneErrorCode = QStringLiteral("L_10000");

void LogFailure(const QString& text) { core::WriteErrorLog(kPruneErrorCode, text, -1, 0); }

// The archive paths of the rows it deleted, oldest first; throws on any database failure.
QStringList DeleteOldRows(int retentionDays) {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  plat::db::TransactionGuard transaction(connection);
  plat::db::Query select(connection);
  // With a retention of 30, a row dated 31 days ago is picked and one dated 30 days ago stays. The
  // subquery spares one row; among equal dates the highest baklogid wins.
  select.SetSQL(
      QStringLiteral("select baklogid,bakfile from xt_baklog where (datediff('d',bakdate,date()))>") +
      QString::number(retentionDays) +
      QStringLiteral(
          " and baklogid<>(select baklogid from xt_baklog order by bakdate desc,baklogid desc limit 1)") +
      QStringLiteral(" order by bakdate"));
  select.Open();
  QStringList files;
  plat::db::Query remove(connection);
  remove.SetSQL(QStringLiteral("delete from xt_baklog where baklogid=?"));
  for (select.Data().First(); !select.Data().Eof(); select.Data().Next()) {
    files << select.FieldByName(QStringLiteral("bakfile")).AsString();
    remove.Bind(1, select.FieldByName(QStringLiteral("baklogid")).AsInteger());
    remove.ExecSQL();
  }
  // The paths reach the caller only after this commit; an exception earlier drops the list, so no
  // archive is removed.
  transaction.Commit();
  return files;
}

bool StillNamed(const QString& path) {
  plat::db::Connection connection(core::DbPoolName);
  plat::db::Query count(connection);
  count.SetSQL(QStringLiteral("select count(1) as iCnt from xt_baklog where bakfile=?"));
  count.Bind(1, path);
  count.Open();
  return count.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0;
}

}  // namespace

void PruneOldBackups(int retentionDays) {
  if (retentionDays <= 0) return;
  QStringList files;
  try {
    files = DeleteOldRows(retentionDays);
  } catch (const std::exception& e) {
    // An abort marker ends the pruning without a log line.
    if (!core::IsAbortMarker(e)) LogFailure(core::ExceptionText(e));
    return;
  }
  // Two deleted rows may name the same archive; the first mention is kept, so the order stays
  // oldest first.
  files.removeDuplicates();
  for (const QString& path : files) {
    try {
      // StillNamed runs after the commit and so counts only rows that were kept. If it throws, the
      // handler below logs it and this file stays.
      if (path.isEmpty() || !plat::fs::FileExists(path) || StillNamed(path)) continue;
      QFile file(path);
      if (!file.remove()) LogFailure(path + QStringLiteral(": ") + file.errorString());
    } catch (const std::exception& e) {
      // The row is gone already; the file stays for the operator to remove.
      LogFailure(core::ExceptionText(e));
    }
  }
}

}  // namespace backup
