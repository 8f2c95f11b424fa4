#include "book/BookRepair.h"

#include <QStringList>

#include "book/BookCheck.h"
#include "book/BookDamage.h"
#include "book/BookTableWords.h"
#include "core/ErrorLog.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexAgreement.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace data {
namespace {

using Handle = plat::db::UniqueHandle;
using Statement = plat::db::UniqueStatement;
using plat::db::PrepareStatement;
using plat::db::QuotedIdentifier;

// At most this many tables are named to the operator; the rest are counted.
constexpr int kTablesShown = 5;

const QString kRestoreWayOut = QStringLiteral("请用【恢复数据】恢复最近一次的备份！");

// Steps through the statement's rows, reading every column in full (long
// texts lie on pages of their own). The rows read; `whole` false when the
// engine could not read on.
qint64 ReadRows(sqlite3_stmt* stmt, bool& whole) {
  qint64 rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      sqlite3_column_blob(stmt, c);
      sqlite3_column_bytes(stmt, c);
    }
    ++rows;
  }
  whole = rc == SQLITE_DONE;
  return rows;
}

// The row ids an intact index of the table holds, each row then read by its
// id: how many there are and how many cannot be read. False when no index
// of the table can be read to its end.
bool CountThroughAnIndex(sqlite3* db, UnreadableTable& table) {
  const QStringList indexes = plat::db::FirstColumnTexts(
      db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='index' AND tbl_name=?1"),
      table.name);
  for (const QString& index : indexes) {
    QVector<qint64> ids;
    {
      Statement stmt =
          PrepareStatement(db, QStringLiteral("SELECT rowid FROM ") + QuotedIdentifier(table.name) +
                                   QStringLiteral(" INDEXED BY ") + QuotedIdentifier(index));
      int rc;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) ids << sqlite3_column_int64(stmt.get(), 0);
      if (rc != SQLITE_DONE) continue;
    }
    Statement row = PrepareStatement(db, QStringLiteral("SELECT * FROM ") + QuotedIdentifier(table.name) +
                                             QStringLiteral(" NOT INDEXED WHERE rowid=?1"));
    qint64 lost = 0;
    for (const qint64 id : ids) {
      sqlite3_reset(row.get());
      sqlite3_bind_int64(row.get(), 1, id);
      bool whole = false;
      ReadRows(row.get(), whole);
      if (!whole) ++lost;
    }
    table.rowsTotal = ids.size();
    table.rowsLost = lost;
    return true;
  }
  return false;
}

// A table that cannot be read, for the error log (`name` the table's) or
// for the operator (`name` what the table holds).
QString TableLine(const UnreadableTable& table, const QString& name) {
  if (table.rowsLost > 0) {
    return QStringLiteral("%1：共 %2 条记录，其中 %3 条无法读取")
        .arg(name)
        .arg(table.rowsTotal)
        .arg(table.rowsLost);
  }
  return QStringLiteral("%1：读出 %2 条记录后无法继续读取").arg(name).arg(table.rowsRead);
}

QString UnreadableText(const QVector<UnreadableTable>& tables) {
  QStringList lines;
  for (int i = 0; i < tables.size() && i < kTablesShown; ++i)
    lines << TableLine(tables[i], TableRowWord(tables[i].name));
  if (tables.size() > kTablesShown)
    lines << QStringLiteral("另有 %1 类数据").arg(tables.size() - kTablesShown);
  return QStringLiteral("修复失败！数据文件中有记录无法读取，不能修复：\n") + lines.join(QLatin1Char('\n')) +
         QStringLiteral("\n数据文件未作改动。") + kRestoreWayOut;
}

// The threads of the pass over the book: the operator waits for the repair.
constexpr int kCheckWorkers = 4;

// The verdict of the book: "ok" when sound. It is judged as the check after
// the login and the backup judge it: what only the pass over its pages finds
// (a stored NaN, equal rowids in a leaf) is damage here too. `agreement`:
// what comparing every index with its table found, also on a book whose
// pages are damaged.
QString Verdict(const QString& path, const QByteArray& password,
                plat::db::IndexAgreement* agreement = nullptr) {
  Handle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly, DataFileTables()));
  int rc = SQLITE_OK;
  plat::db::IndexAgreement found;
  const QStringList verdict = CheckedBookVerdict(db.get(), path, password, {}, kCheckWorkers, rc, found);
  if (agreement != nullptr) *agreement = std::move(found);
  // A check that stopped for a cause outside the file says nothing of the
  // book; any other stop is its damage.
  if (plat::db::CheckStoppedOutsideFile(rc)) throw plat::DbError(verdict.join(QLatin1Char('\n')), rc);
  return verdict.join(QLatin1Char('\n'));
}

}  // namespace

QVector<UnreadableTable> UnreadableTables(const QString& path, const QByteArray& password) {
  Handle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly, DataFileTables()));
  const QStringList tables = plat::db::TableNames(db.get());
  QVector<UnreadableTable> unreadable;
  for (const QString& name : tables) {
    UnreadableTable table;
    table.name = name;
    bool whole = false;
    {
      Statement stmt = PrepareStatement(db.get(), QStringLiteral("SELECT * FROM ") + QuotedIdentifier(name) +
                                                      QStringLiteral(" NOT INDEXED"));
      table.rowsRead = ReadRows(stmt.get(), whole);
    }
    if (whole) continue;
    CountThroughAnIndex(db.get(), table);
    unreadable << table;
  }
  return unreadable;
}

QString RepairDamagedBook(bool& damaged, const CompactionOptions& options, const RepairConsent& consent) {
  damaged = false;
  const QString path = DataFilePath();
  QByteArray password;
  QString verdict;
  plat::db::IndexAgreement agreement;
  try {
    password = DatabasePassword();
    verdict = Verdict(path, password, &agreement);
  } catch (const std::exception& e) {
    if (!plat::db::IsDamagedFileError(e)) throw;
    damaged = true;
    const BookDamage damage = LogBookDamage(kRepairLogCode, core::ExceptionText(e));
    return QStringLiteral("修复失败！") + damage.what + QStringLiteral("，不能修复。") + kRestoreWayOut;
  }
  if (verdict == QStringLiteral("ok")) return QString();
  damaged = true;
  const BookDamage damage = LogBookDamage(kRepairLogCode, verdict, agreement, path);
  // Rows an index lists that its table no longer reaches would be gone from
  // a book written anew from the tables, and rows a stale table holds as they
  // were saves earlier would come back so: only a backup brings them back.
  if (damage.rowsLost) {
    return (damage.rowsChanged ? QStringLiteral("修复失败！数据文件中有记录不是最后保存的内容，不能修复：")
                               : QStringLiteral("修复失败！数据文件中有记录已丢失，不能修复：")) +
           damage.what + QStringLiteral("。\n数据文件未作改动。") + kRestoreWayOut;
  }
  const QVector<UnreadableTable> unreadable = UnreadableTables(path, password);
  if (!unreadable.isEmpty()) {
    QStringList logged;
    for (const UnreadableTable& table : unreadable)
      logged << TableLine(table, QStringLiteral("【") + table.name + QStringLiteral("】"));
    core::WriteErrorLog(kRepairLogCode, logged.join(QStringLiteral("; ")));
    return UnreadableText(unreadable);
  }
  // Which side of the rows in doubt was saved last only the operator can
  // know: the book is written anew from its tables when asked to, told first
  // what will stand then.
  if (damage.inDoubt) {
    const QString question =
        QStringLiteral("数据检查发现数据文件已损坏：") + damage.what +
        QStringLiteral("。\n按账上的内容修复后：") + damage.stands +
        QStringLiteral(
            "；索引中的内容不再保留。\n这些是否都是最后保存的内容，是否按账上的内容修复？\n"
            "选“否”则数据文件不作改动，可用【恢复数据】恢复最近一次的备份。");
    if (!consent || !consent(question)) {
      core::WriteErrorLog(kRepairLogCode, QStringLiteral("rows in doubt: the indexes were not rebuilt from "
                                                         "the tables without the operator asking for it"));
      return QStringLiteral("【修复数据】没有进行，数据文件未作改动：") + damage.what +
             QStringLiteral("。\n") + DamageWayOutAfterLogin(damage);
    }
    core::WriteErrorLog(
        kRepairLogCode,
        QStringLiteral("rows in doubt: the operator asked for the indexes to be rebuilt from the tables"));
  }
  // Every row reads: the book is written anew from its rows, every index built again.
  CompactionOptions rebuild = options;
  rebuild.rebuildIndexes = true;
  // The book as it was before the repair stays beside the new one.
  rebuild.keepReplaced = KeepReplaced::Repair;
  QString keptText;
  rebuild.onKept = [&keptText, &options](const QString& keptAs, int removedOlder) {
    keptText = KeptBookText(keptAs, removedOlder);
    if (options.onKept) options.onKept(keptAs, removedOlder);
  };
  const QString compacted = CompactDataFile(rebuild);
  if (compacted != kCompactDone) {
    // The rows did not go into a new book (two rows under one rowid, for
    // one): what the check found is named with it.
    return compacted == kCompactFailed
               ? QStringLiteral("修复失败！") + damage.what +
                     QStringLiteral("，无法从数据表重建。数据文件未作改动。") + kRestoreWayOut
               : QStringLiteral("修复失败！") + compacted.mid(kCompactFailed.size());
  }
  const QString after = Verdict(path, password);
  if (after != QStringLiteral("ok")) {
    const BookDamage left = LogBookDamage(kRepairLogCode, after);
    return QStringLiteral("修复失败！重建后仍有损坏：") + left.what + QStringLiteral("。") + kRestoreWayOut +
           keptText;
  }
  core::WriteErrorLog(kRepairLogCode,
                      QStringLiteral("the book was written anew from its tables and passes the check"));
  if (damage.inDoubt) {
    return QStringLiteral("修复成功！已按账上的内容重建索引：") + damage.stands +
           QStringLiteral("。数据检查通过，可以继续保存数据！") + keptText;
  }
  return QStringLiteral("修复成功！") + damage.what +
         QStringLiteral("，已从数据表重建，数据检查通过，可以继续保存数据！") + keptText;
}

}  // namespace data
