/*
 * Builds a SELECT from text fragments, runs it and installs the rows in the caller's memory table.
 * The fragment forms lead to the OpenPagedQuery that takes a page number, while the
 * whole-statement form skips the building and uses the caller's connection. Both routes meet in
 * Load and, on a std::exception, in FailLoad, so counts, log line and target state follow the same
 * rules.
 */
#include "core/PagedQuery.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/TableInstall.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"

namespace core {
namespace {

enum Mode { kAllRows = 0, kOnePage = 1, kUnordered = 2 };

QString LimitClause(int max, int skip) { return QStringLiteral(" LIMIT %1 OFFSET %2").arg(max).arg(skip); }

void Publish(QueryCounts& counts, int rows, int pages) {
  counts.rowCount = rows;
  counts.pageCount = pages;
}

// Runs the statement into the target; with `allRows`, the counts are its rows.
void Load(plat::db::Query& query, const QString& statement, bool allRows, plat::db::MemTable* target,
          QueryCounts& counts) {
  query.SetSQL(statement);
  query.Open();
  if (allRows) {
    const int rows = query.RecordCount();
    // One page for any number of rows above zero, no page for an empty result.
    Publish(counts, rows, rows > 0 ? 1 : 0);
  }
  // A null target runs the statement for its counts alone. The loaded flag follows as the last
  // step, so an exception from opening or installing leaves it false.
  if (target) InstallLoadedTable(*target, &query.Data());
  counts.loaded = true;
}

}  // namespace

void FailLoad(QueryCounts& counts, const std::exception& e, const QString& statement,
              plat::db::MemTable* target) {
  counts.error = ExceptionText(e);
  // The engine's text already names a failing data statement; the line names it once.
  // Both quote it as an excerpt: a statement with a huge value makes no huge line.
  const QString excerpt = plat::db::StatementExcerpt(statement);
  const QString named = QStringLiteral(" (") + excerpt + QLatin1Char(')');
  // Error text "no table (select x)" with the excerpt "select x" is cut to "no table", which the
  // caller gets, and the log line becomes "no table(select x)".
  if (counts.error.endsWith(named)) counts.error.chop(named.size());
  WriteErrorLog(kErrorCodeSelect, counts.error + QLatin1Char('(') + excerpt + QLatin1Char(')'));
  if (target) {
    // This runs inside the callers' catch blocks, whose own try no longer covers it, so an
    // exception let out here would escape the load.
    try {
      InstallLoadedTable(*target, nullptr);
    } catch (const std::exception&) {
      // The GUI thread is gone (program exit): nothing shows the table any more.
    }
  }
}

int EffectivePageSize(int listPageSize) { return listPageSize < 1 ? kDefaultListPageSize : listPageSize; }

int ListPageSizeFromText(const QString& setting) {
  int value = 0;
  // "50" gives 50; "0" parses but is replaced by the default in EffectivePageSize, and text that
  // is no whole number gets the default directly.
  return plat::rtl::TryStrToInt(setting, value) ? EffectivePageSize(value) : kDefaultListPageSize;
}

QueryCounts OpenPagedQuery(plat::db::MemTable* target, int mode, const QString& from, const QString& fields,
                           const QString& order, const QString&, int pageNumber, const QString& filter) {
  // An unknown mode, such as 7, loads all rows in order.
  if (mode != kOnePage && mode != kUnordered) mode = kAllRows;
  QueryCounts counts;
  Publish(counts, 0, 0);

  // The count and the data statement share this clause, so the total covers the same rows the
  // pages are cut from.
  const QString where = filter.isEmpty() ? QStringLiteral("where 1=1") : QStringLiteral("where ") + filter;
  // TopClause works on a copy because fields is const; the select list is built from that copy
  // afterwards.
  QString selectList = fields;
  const QString top = plat::db::TopClause(selectList);  // " LIMIT N" or ""
  QString statement =
      QStringLiteral("select ") + selectList + QStringLiteral(" from ") + from + QLatin1Char(' ') + where;
  if (mode != kUnordered) statement += QStringLiteral(" order by ") + order;

  const int pageSize = EffectivePageSize(ListPageSize);
  // A page number below 1 is taken as page 1; with 30 rows a page, page 3 skips 60.
  if (mode == kOnePage) {
    // A page of the first N rows when the fields ask for "top N".
    const int skip = (qMax(pageNumber, 1) - 1) * pageSize;
    // mid(7) steps over " LIMIT " to the number. For "top 50" and 30 rows a page, page 1 takes 30,
    // page 2 the remaining 20, and page 3 gets 50 - 60 = -10, raised to 0 rows.
    const int max = top.isEmpty() ? pageSize : qBound(0, top.mid(7).toInt() - skip, pageSize);
    statement += LimitClause(max, skip);
  } else {
    statement += top;
  }

  try {
    plat::db::Connection connection(DbPoolName);
    connection.Open();
    plat::db::Query query(connection);
    if (mode == kOnePage) {
      // The count leaves out any "top N", so it can exceed the rows that the pages deliver.
      query.SetSQL(QStringLiteral("select count(1) as iCnt from ") + from + QLatin1Char(' ') + where);
      query.Open();
      const int rows = query.FieldByName(QStringLiteral("iCnt")).AsInteger();
      // 60 rows at 30 a page give 2 pages, 61 give 3 and 0 give 0. These counts stay set if the
      // data statement then fails, so callers must look at loaded as well.
      Publish(counts, rows, rows / pageSize + (rows % pageSize != 0 ? 1 : 0));
      query.Close();
    }
    // Only mode 0 takes its counts from the loaded rows; in mode 1 that would overwrite the total
    // with the size of one page.
    Load(query, statement, mode == kAllRows, target, counts);
  } catch (const std::exception& e) {
    FailLoad(counts, e, statement, target);
  }
  return counts;
}

QueryCounts OpenPagedQuery(plat::db::MemTable* target, int mode, const QString& from, const QString& fields,
                           const QString& order, const QString& keyColumn, const QString& filter) {
  return OpenPagedQuery(target, mode, from, fields, order, keyColumn, 1, filter);
}

QueryCounts OpenQueryToMemTable(plat::db::MemTable* target, const QString& from, const QString& fields,
                                const QString& order, const QString& keyColumn, const QString& filter) {
  return OpenPagedQuery(target, kAllRows, from, fields, order, keyColumn, 1, filter);
}

QueryCounts OpenQueryToMemTable(plat::db::MemTable* target, plat::db::Connection& connection,
                                const QString& statement) {
  QueryCounts counts;
  try {
    plat::db::Query query(connection);
    Load(query, statement, true, target, counts);
  } catch (const std::exception& e) {
    FailLoad(counts, e, statement, target);
  }
  return counts;
}

}  // namespace core
