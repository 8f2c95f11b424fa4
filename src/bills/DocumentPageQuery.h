#pragma once
// One page (or every row) of a document list into a caller's memory table:
// the bill and invoice query windows. The count runs on the document table
// alone when the condition names only its columns (the left joins on primary
// keys never change the count), and so does the choice of a page's keys, so
// a deep page does not step through joined rows. Failures are logged
// ("A_10000") and leave the target closed with counts 0. Any thread; its own
// connection.
#include <QString>

#include "core/QueryCounts.h"

namespace plat::db {
class MemTable;
}

namespace bills {

struct DocumentListSql {
  QString from;       // the joined FROM part, the document table as alias a
  QString fields;     // the select list
  QString mainTable;  // the document table alone ("ss_sale")
  QString keyColumn;  // its key ("saleid"); lists are ordered by it, newest first
};

// The statements a load runs, for the plan checks.
struct DocumentPageStatements {
  QString count;  // empty for an unpaged load
  QString rows;
};
DocumentPageStatements DocumentPageSql(const DocumentListSql& sql, const QString& condition, bool paged,
                                       int page, int pageSize);

// paged: one page of core::EffectivePageSize(ListPageSize) rows after the count;
// otherwise every matching row (page count 1 when there are rows). With
// withCount false a paged load reads the page alone and leaves the counts
// unknown (-1), unless the rows show them: a short page (the first page, or
// any page with rows) is the last one, so the rows before it and on it are
// all there are. CountDocuments follows later without keeping the page
// waiting.
core::QueryCounts LoadDocumentPage(plat::db::MemTable* target, const DocumentListSql& sql,
                                   const QString& condition, bool paged, int page, bool withCount = true);

// The count of a paged load on its own: rowCount and pageCount. Failures are
// logged ("A_10000") and come back with loaded false.
core::QueryCounts CountDocuments(const DocumentListSql& sql, const QString& condition);

}  // namespace bills
