#pragma once
// One SELECT on a private connection of the data database into a caller's
// memory table, in one of three modes:
//   0  all rows in order; rowCount = rows, pageCount = 1 when there are rows
//   1  one page of ListPageSize rows in order, after counting every matching
//      row; rowCount = the count, pageCount = ceil(count / page size)
//   2  all rows without ORDER BY; both counts 0
// Statement: "select " + fields + " from " + from + " " + where clause
// [+ " order by " + order], the where clause being "where " + filter or
// "where 1=1" for the empty filter. A fields text starting "top N " selects at
// most N rows (" LIMIT N"); a page appends " LIMIT <size> OFFSET <skip>".
//
// Failures never reach the caller: one error-log line "A_10000" with the
// message and the data statement in parentheses, the target closed. After
// success the target is open (empty when nothing matched) and unsorted. The
// counts come back with the call.
#include <QString>

#include "core/QueryCounts.h"
#include "platform/dataset/MemTable.h"

namespace core {

// keyColumn is not used; the list windows pass their key column.
QueryCounts OpenPagedQuery(plat::db::MemTable* target, int mode, const QString& from, const QString& fields,
                           const QString& order, const QString& keyColumn, int pageNumber,
                           const QString& filter);
// The start-up code's form: mode 1 fetches the first page.
QueryCounts OpenPagedQuery(plat::db::MemTable* target, int mode, const QString& from, const QString& fields,
                           const QString& order, const QString& keyColumn, const QString& filter);

// The page size a load uses: ListPageSize, or 30 when it is below 1.
int EffectivePageSize(int listPageSize);
// ListPageSize from the stored setting: a whole number of at least 1, else 30.
int ListPageSizeFromText(const QString& setting);

}  // namespace core
