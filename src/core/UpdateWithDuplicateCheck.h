#pragma once
// Changing existing records of one table after two checks, on a private
// connection of the data database:
//   1. the record is still there: count(countColumn) where existenceCondition > 0,
//      else "保存失败！该资料不存在！" ("保存失败！该样式不存在！" for pr_printcfg);
//   2. no other record holds the value that must stay unique:
//      count(countColumn) where duplicateCondition = 0, else one of
//      "保存失败！样式名称重复！" (pr_printcfg), "保存失败！编号重复！" (the condition
//      names tablecode), "保存失败！名称重复！" (it names name, namecode,
//      stylename ...) or "保存失败！该资料已存在！";
//   3. "update <table> set <assignments> [where <updateCondition>]".
// The checks and the update run in one write transaction, so no concurrent
// save slips a duplicate in between. Result "" after the commit; refusals
// change nothing and log nothing; any other failure gives "保存失败！" and one
// error-log line "A_10002". Empty conditions stand for every row.
//
// With a reload target, a successful update reads the changed rows back:
// OpenQueryToMemTable(target, reloadSource, reloadFields, countColumn + " asc",
// countColumn, updateCondition). Without one, reloadSource and reloadFields are
// not read.
//
// `alongside`, when given, runs after the checks and before the update with
// two queries of the same transaction: its rows (an operation-log row naming
// the values as they were) are committed with the update or not at all.
#include <QString>
#include <functional>

#include "platform/dataset/MemTable.h"

namespace plat::db {
class Query;
}

namespace core {

QString UpdateWithDuplicateCheck(
    const QString& table, const QString& assignments, const QString& existenceCondition,
    const QString& duplicateCondition, const QString& updateCondition, const QString& reloadSource,
    const QString& countColumn, const QString& reloadFields, plat::db::MemTable* reloadTarget = nullptr,
    const std::function<void(plat::db::Query& read, plat::db::Query& write)>& alongside = {});

// The duplicate refusal for a condition that found a row. Column names are
// looked for outside the condition's quoted literals only.
QString DuplicateRefusalText(const QString& table, const QString& duplicateCondition);

}  // namespace core
