/*
 * Builds the SQL for a document list and runs it into a memory table. DocumentPageSql makes the
 * count and the row statement from one condition, so both describe the same documents.
 * LoadDocumentPage runs the rows, with the count before them if asked, while CountDocuments runs
 * the count alone. An exception in either ends in Failed, which logs it and returns fresh counts.
 */
#include "bills/DocumentPageQuery.h"

#include "bills/QueryConditions.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/TableInstall.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace bills {

DocumentPageStatements DocumentPageSql(const DocumentListSql& sql, const QString& condition, bool paged,
                                       int page, int pageSize) {
  // An empty condition becomes 1=1, so the where clause stays valid.
  const QString where = QStringLiteral(" where ") + (condition.isEmpty() ? QStringLiteral("1=1") : condition);
  const QString order = QStringLiteral(" order by a.") + sql.keyColumn + QStringLiteral(" desc");
  const bool mainOnly = NamesOnlyMainTable(condition);
  DocumentPageStatements statements;
  if (!paged) {
    statements.rows =
        QStringLiteral("select ") + sql.fields + QStringLiteral(" from ") + sql.from + where + order;
    return statements;
  }
  statements.count = QStringLiteral("select count(1) as iCnt from ") +
                     (mainOnly ? sql.mainTable + QStringLiteral(" a") : sql.from) + where;
  // Pages start at 1 and anything lower is read as 1: page 3 of 50 rows gives limit 50 offset 100.
  const QString limit =
      QStringLiteral(" limit %1 offset %2").arg(pageSize).arg((qMax(page, 1) - 1) * pageSize);
  // The inner select picks the page's keys and the outer one joins only those. The order is
  // repeated outside because an "in" list does not sort the rows it selects.
  if (mainOnly) {
    statements.rows = QStringLiteral("select ") + sql.fields + QStringLiteral(" from ") + sql.from +
                      QStringLiteral(" where a.") + sql.keyColumn + QStringLiteral(" in (select a.") +
                      sql.keyColumn + QStringLiteral(" from ") + sql.mainTable + QStringLiteral(" a") +
                      where + order + limit + QStringLiteral(")") + order;
  } else {
    statements.rows =
        QStringLiteral("select ") + sql.fields + QStringLiteral(" from ") + sql.from + where + order + limit;
  }
  return statements;
}

namespace {

core::QueryCounts Failed(plat::db::MemTable* target, const std::exception& e, const QString& statement) {
  core::QueryCounts counts;
  counts.error = QString::fromUtf8(e.what());
  core::WriteErrorLog(QStringLiteral("A_10000"),
                      counts.error + QStringLiteral(" (") + statement + QLatin1Char(')'));
  if (target) core::InstallLoadedTable(*target, nullptr);
  return counts;
}

// Rounds up: 101 rows at 50 a page make 3 pages, 100 make 2. pageSize divides here, so it must not
// be zero.
void SetRowCount(core::QueryCounts& counts, int rowCount, int pageSize) {
  counts.rowCount = rowCount;
  counts.pageCount = rowCount / pageSize + (rowCount % pageSize != 0 ? 1 : 0);
}

}  // namespace

core::QueryCounts LoadDocumentPage(plat::db::MemTable* target, const DocumentListSql& sql,
                                   const QString& condition, bool paged, int page, bool withCount) {
  core::QueryCounts counts;
  const int pageSize = core::EffectivePageSize(core::ListPageSize);
  const DocumentPageStatements statements = DocumentPageSql(sql, condition, paged, page, pageSize);
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::Query query(connection);
    if (paged && withCount) {
      query.SetSQL(statements.count);
      query.Open();
      SetRowCount(counts, query.FieldByName(QStringLiteral("iCnt")).AsInteger(), pageSize);
      query.Close();
    }
    query.SetSQL(statements.rows);
    query.Open();
    const int found = query.RecordCount();
    if (!paged) {
      counts.rowCount = found;
      counts.pageCount = found > 0 ? 1 : 0;
    } else if (!withCount) {
      const int first = (qMax(page, 1) - 1) * pageSize;
      // With 50 a page, 20 rows on page 3 mean 100 + 20 = 120 rows in 3 pages. A full page may
      // have more behind it, and an empty later page does not tell how many rows come before it.
      if (found < pageSize && (found > 0 || first == 0)) {
        SetRowCount(counts, first + found, pageSize);
      } else {
        counts.rowCount = -1;
        counts.pageCount = -1;
      }
    }
    if (target) core::InstallLoadedTable(*target, &query.Data());
    counts.loaded = true;
  } catch (const std::exception& e) {
    // Replaces the whole result, so a count read before the rows failed is dropped too.
    counts = Failed(target, e, statements.rows);
  }
  return counts;
}

core::QueryCounts CountDocuments(const DocumentListSql& sql, const QString& condition) {
  core::QueryCounts counts;
  const int pageSize = core::EffectivePageSize(core::ListPageSize);
  // Asked for as paged because an unpaged build leaves the count empty; the page number does not
  // affect it.
  const QString statement = DocumentPageSql(sql, condition, true, 1, pageSize).count;
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::Query query(connection);
    query.SetSQL(statement);
    query.Open();
    SetRowCount(counts, query.FieldByName(QStringLiteral("iCnt")).AsInteger(), pageSize);
    counts.loaded = true;
  } catch (const std::exception& e) {
    counts = Failed(nullptr, e, statement);
  }
  return counts;
}

}  // namespace bills
