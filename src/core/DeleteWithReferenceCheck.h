#pragma once
// Deleting the rows of one table that match a condition, in one transaction on
// a private connection of the data database. Counterparties (exactly
// "aa_company") that an income or expense bill still names are refused.
#include <QString>

namespace core {

// condition: an SQL search condition without "where" (empty = every row),
// built from column names, decimal integers and QuoteSqlText literals; for
// aa_company in terms of companyid, since it is applied to ss_sale as well.
// Result: "" after the commit (also when no row matched);
// "该往来单位已被收入单【<code>】引用，不能删除！" (支出单 for an expense bill) when
// a bill names the counterparty, nothing deleted or logged; "删除失败！" for any
// other failure, nothing deleted, one error-log line "A_10003".
QString DeleteWithReferenceCheck(const QString& table, const QString& condition);

}  // namespace core
