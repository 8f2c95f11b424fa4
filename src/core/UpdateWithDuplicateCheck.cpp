/*
 * Builds one SQL update around the caller's conditions and guards it with two counts.
 * UpdateWithDuplicateCheck counts for existence, then for duplicates, lets the caller add
 * statements of its own, updates and commits, all on one connection. An empty result means
 * success; any other is the message to show.
 */
#include "core/UpdateWithDuplicateCheck.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace core {
namespace {

const QString kPrintStyleTable = QStringLiteral("pr_printcfg");

QString WhereSuffix(const QString& condition) {
  return condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
}

// An aggregate without grouping answers one row even when nothing matches, so iCnt is read without
// an empty check. The query is closed first because the second count reuses it while it is still
// open on the first.
int CountRows(plat::db::Query& query, const QString& table, const QString& countColumn,
              const QString& condition) {
  query.Close();
  query.SetSQL(QStringLiteral("select count(") + countColumn + QStringLiteral(") as iCnt from ") + table +
               WhereSuffix(condition));
  query.Open();
  return query.FieldByName(QStringLiteral("iCnt")).AsInteger();
}

// The condition with the contents of its '...' literals removed ('' inside a
// literal is a quote of the value).
QString WithoutLiterals(const QString& condition) {
  QString bare;
  bool inLiteral = false;
  for (const QChar c : condition) {
    if (c == QLatin1Char('\'')) {
      // A doubled quote leaves the literal and enters it again at once, so name='O''Neil' becomes
      // name='''' and no letter of the value remains.
      inLiteral = !inLiteral;
      bare += c;
    } else if (!inLiteral) {
      bare += c;
    }
  }
  return bare;
}

}  // namespace

QString DuplicateRefusalText(const QString& table, const QString& duplicateCondition) {
  if (table == kPrintStyleTable) return QStringLiteral("保存失败！样式名称重复！");
  // The order decides when a condition names both columns: tablecode wins over name. A value such
  // as 'tablecode' inside quotes cannot pick the wrong message.
  const QString bare = WithoutLiterals(duplicateCondition);
  if (bare.contains(QLatin1String("tablecode"))) return QStringLiteral("保存失败！编号重复！");
  if (bare.contains(QLatin1String("name"))) return QStringLiteral("保存失败！名称重复！");
  return QStringLiteral("保存失败！该资料已存在！");
}

QString UpdateWithDuplicateCheck(
    const QString& table, const QString& assignments, const QString& existenceCondition,
    const QString& duplicateCondition, const QString& updateCondition, const QString& reloadSource,
    const QString& countColumn, const QString& reloadFields, plat::db::MemTable* reloadTarget,
    const std::function<void(plat::db::Query& read, plat::db::Query& write)>& alongside) {
  try {
    plat::db::Connection connection(DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query countQuery(connection);
    plat::db::Query updateStatement(connection);

    if (CountRows(countQuery, table, countColumn, existenceCondition) == 0) {
      return table == kPrintStyleTable ? QStringLiteral("保存失败！该样式不存在！")
                                       : QStringLiteral("保存失败！该资料不存在！");
    }
    // The condition has to exclude the record being changed, or that record counts as its own
    // duplicate.
    if (CountRows(countQuery, table, countColumn, duplicateCondition) > 0) {
      return DuplicateRefusalText(table, duplicateCondition);
    }
    // The first query arrives still open on the duplicate count. A std::exception thrown in here
    // skips the update and the commit and ends in the catch below.
    if (alongside) alongside(countQuery, updateStatement);
    updateStatement.SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments +
                           WhereSuffix(updateCondition));
    updateStatement.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    return LoggedSaveFailure(kErrorCodeUpdate, e);
  }
  // The private connection is back in the pool; the reload takes one of its own.
  if (reloadTarget) {
    // Runs outside the try, so an error here reaches the caller instead of being reported as a
    // failed save. The rows are found by updateCondition after the change, so it must not test a
    // value that the assignments replace.
    OpenQueryToMemTable(reloadTarget, reloadSource, reloadFields, countColumn + QStringLiteral(" asc"),
                        countColumn, updateCondition);
  }
  return QString();
}

}  // namespace core
