#pragma once
// The plain select helper: every matching row, in order, into a caller's
// memory table, on a private connection of the data database. Statement,
// failure handling, target states and counts as mode 0 of OpenPagedQuery:
// rowCount = rows found, pageCount = 1 when there were rows, else 0.
//
// The fragments (from, fields, order, filter) go into the statement as they
// stand. Callers build them from program constants and decimal integers; a
// text value stands between single quotes and passes through QuoteSqlText:
//   "name='" + QuoteSqlText(name) + "'"
// No fragment carries a secret: a failing statement is written to the error log.
// Defined with OpenPagedQuery (core/PagedQuery.cpp), whose mode 0 it is.
#include <QString>
#include <exception>

#include "core/QueryCounts.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"

namespace plat::db {
class Connection;
}

namespace core {

using plat::db::QuoteSqlText;

// keyColumn is not used; the editors pass their table's key column.
QueryCounts OpenQueryToMemTable(plat::db::MemTable* target, const QString& from, const QString& fields,
                                const QString& order, const QString& keyColumn, const QString& filter);

// The same for a whole statement on a connection the caller holds (with its
// transaction and its temporary tables).
QueryCounts OpenQueryToMemTable(plat::db::MemTable* target, plat::db::Connection& connection,
                                const QString& statement);

// A load of `statement` that failed with `e`: the error-log line "A_10000"
// with the message and an excerpt of the statement, the message in `counts`,
// the target closed.
void FailLoad(QueryCounts& counts, const std::exception& e, const QString& statement,
              plat::db::MemTable* target);

}  // namespace core
