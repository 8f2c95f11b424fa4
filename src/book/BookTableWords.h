#pragma once
// The operator's words for what the book's tables hold: "收入单" for a bill of
// income, "往来单位" for a counterparty. What the operator reads of a damaged
// book names these, never a table or an index (those go to the error log).
#include <QHash>
#include <QString>
#include <QVariant>

namespace plat::db {
struct IndexAgreement;
}

namespace data {

// What one row of `table` is, told by the values known of it (`billtype` of
// a bill or an invoice); without them, what the table holds ("收入单和支出单").
QString TableRowWord(const QString& table, const QHash<QString, QVariant>& values = {});

// What the rows of the table that an index covers are, found from the
// index's name (ix_<table>_…, sqlite_autoindex_<table>_N); "" when no table
// of the book is named in it.
QString IndexTableWord(const QString& index);

// The rows the indexes list that their tables lost, in one line:
// "收入单少了 10 条记录、支出单少了 6 条记录"; "" when none were lost.
QString LostRowsWords(const plat::db::IndexAgreement& agreement);

// The rows a table holds otherwise than the book listed them (the table is
// the stale side: its rows as they were some saves earlier), in one line:
// "收入单有 2 条记录与账上所列不符（单号 SR-1、SR-2）"; "" when none.
QString ChangedRowsWords(const plat::db::IndexAgreement& agreement);

}  // namespace data
