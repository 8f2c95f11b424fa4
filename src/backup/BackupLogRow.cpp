#include "backup/BackupLogRow.h"

#include <QDir>
#include <chrono>

#include "backup/BackupNames.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "core/TableKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriterGate.h"

namespace backup {
namespace {

// Each try waits as long as any write may; a third try is still a whole
// archive's worth of work saved.
constexpr int kTries = 3;

QString Literal(const QString& text) {
  return QLatin1Char('\'') + plat::db::QuoteSqlText(text) + QLatin1Char('\'');
}

bool IsBusy(const std::exception& failure) {
  const auto* db = dynamic_cast<const plat::DbError*>(&failure);
  return db != nullptr && (db->EngineCode() & 0xff) == SQLITE_BUSY;
}

// "" once the row is committed, or the refusal of a row with the key 0 (no
// such row is ever written: keys start at 1).
QString InsertOnce(const QString& values) {
  const QString table = QStringLiteral("xt_baklog");
  plat::db::Connection connection(core::DbPoolName);
  sqlite3* db = connection.Handle();
  {
    const plat::db::WriterGate::Priority turn(core::DbPoolName);
    plat::db::WriterGate::BeginPolling(db, plat::db::kBusyLimit);
  }
  // The connection rolls back whatever is left open when it goes.
  plat::db::Query read(connection);
  plat::db::Query write(connection);
  read.SetSQL(QStringLiteral("select count(baklogid) as iCnt from xt_baklog where baklogid=0"));
  read.Open();
  if (read.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0) return QStringLiteral("备份日志重复！");
  read.Close();
  const int key = core::GetNextTableKey(table, read, write);
  write.Close();
  write.SetSQL(QStringLiteral("insert into xt_baklog(accountname,bakdate,bakfile,operator,baklogid)values(") +
               values + QLatin1Char(',') + QString::number(key) + QLatin1Char(')'));
  write.ExecSQL();
  connection.Commit();
  return QString();
}

}  // namespace

QString ArchiveNotLoggedText(const QString& archivePath, const QString& cause) {
  return QStringLiteral("备份文件已写好：【") + QDir::toNativeSeparators(archivePath) +
         QStringLiteral("】，但没有记入备份日志：它不在【备份日志】中列出，也不会被自动清理！") + cause;
}

QString InsertBackupLogRow(const BackupJob& job) {
  const QString values = Literal(job.kind) + QLatin1Char(',') + Literal(BackupDateText(job.time)) +
                         QLatin1Char(',') + Literal(job.archivePath) + QLatin1Char(',') +
                         Literal(job.operatorName);
  for (int attempt = 1;; ++attempt) {
    try {
      const QString refused = InsertOnce(values);
      return refused.isEmpty() ? refused : ArchiveNotLoggedText(job.archivePath, refused);
    } catch (const std::exception& e) {
      core::WriteErrorLog(
          kBackupErrorCode,
          QStringLiteral("xt_baklog (") + job.archivePath + QStringLiteral("): ") + core::ExceptionText(e),
          -1, -1);
      if (IsBusy(e) && attempt < kTries) continue;
      return ArchiveNotLoggedText(job.archivePath, core::SaveFailedText(e));
    }
  }
}

}  // namespace backup
