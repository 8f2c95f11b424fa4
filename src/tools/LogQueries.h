#pragma once
// The statements behind the two operation-log windows: the rows of one bill or
// invoice, and the system log paged newest first under a keyword and a period
// of the date tree. Worker threads (each load opens its own connection).
#include <QDate>
#include <QString>

#include "core/QueryCounts.h"

namespace plat::db {
class MemTable;
}

namespace tools {

// Kinds of log rows the per-document window shows (xt_log.logflag).
inline constexpr int kLogKindBill = 0;
inline constexpr int kLogKindInvoice = 1;

// The nodes of the system log's date tree, in their order below the root "全部".
const QStringList& LogDateNodes();

// The keyword condition of the search: "1=1" for an empty keyword, else the
// keyword (quotes doubled, "%" and "_" left as wildcards) searched in the bill
// code, the time text, the event and the operator.
QString LogKeywordCondition(const QString& keyword);

// The period condition of a date-tree node as a half-open range on opdate
// (the index ix_xt_log_date serves it), computed from `today`; empty for the
// root "全部" or no node; "1=1" for an unknown text.
QString LogDateCondition(const QString& nodeText, const QDate& today);

// The where condition of a load: `baseFilter`, and the node's period when it has one.
QString LogListFilter(const QString& baseFilter, const QString& nodeText, const QDate& today);

// Every row of one document's log, oldest first. Failures are logged ("A_10000")
// and come back with `loaded` false.
core::QueryCounts QueryDocumentLog(plat::db::MemTable* target, int billId, int logKind);

// One page (pageMode 1, page counted from 1, ListPageSize rows) or all rows
// (pageMode 0) of the system log under `filter`, newest first.
core::QueryCounts QuerySystemLog(plat::db::MemTable* target, int pageMode, int page, const QString& filter);

}  // namespace tools
