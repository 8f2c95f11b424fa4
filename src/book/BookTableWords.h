#pragma once
// The operator's words for what the book's tables hold: "收入单" for a bill of
// income, "往来单位" for a counterparty. What the operator reads of a damaged
// book names these, never a table or an index (those go to the error log).
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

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

// What a key of `column` stands for as the operator knows it (the name of
// the counterparty a `companyid` holds); "" when unknown.
using ValueNames = std::function<QString(const QString& column, const QVariant& value)>;

// The rows where a table and one of its indexes differ and nothing shows
// which side was saved last, each named with what both sides hold.
struct DoubtWords {
  // "部门【销售部】：账上有，索引中没有；收入单 单号 SR-1 的往来单位：账上为【甲公司】，
  // 索引中为【乙公司】"
  QString found;
  // What stands once the indexes are rebuilt from the tables (the table's
  // side): "部门【销售部】将保留；收入单 单号 SR-1 的往来单位将为【甲公司】"
  QString stands;
  qint64 rows = 0;
  bool atLeast = false;  // more rows differ than were kept
};
DoubtWords DoubtfulRowsWords(const plat::db::IndexAgreement& agreement, const ValueNames& names = {});

}  // namespace data
