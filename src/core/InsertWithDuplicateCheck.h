#pragma once
// Adding one row to one table after a duplicate count, on a private connection
// of the data database. The count, the key allocation (GetNextTableKey) and
// the insert run in one write transaction: all take effect or none does, and
// no concurrent insert slips a duplicate in between.
#include <QString>
#include <functional>

namespace plat::db {
class Query;
}

namespace core {

// columns: the filled columns joined by "," without the key column; values:
// ready SQL literals in the same order (texts through QuoteSqlText, date-times
// 'yyyy-mm-dd hh:mm:ss', decimal numbers). The statement is
//   "insert into " + table + "(" + columns + "," + keyColumn + ")values(" +
//   values + "," + key + ")".
// duplicateCondition (empty = every row): a row it finds refuses the insert
// with caption + "重复！"; callers that need no check pass keyColumn + "=0".
// Result: "" after the commit; the refusal (nothing written, no key taken, no
// log line); "保存失败！" for any failure (nothing written, one error-log line
// "A_10001"). When given, *committedKey receives the key of the stored row, and
// 0 whenever nothing was stored. `alongside`, when given, runs after the check
// and before the insert with two queries of the same transaction (its rows,
// such as an operation-log row, are committed with the insert or not at all).
QString InsertWithDuplicateCheck(
    const QString& table, const QString& columns, const QString& values, const QString& duplicateCondition,
    const QString& caption, const QString& keyColumn, int* committedKey = nullptr,
    const std::function<void(plat::db::Query& read, plat::db::Query& write)>& alongside = {});

}  // namespace core
