#pragma once
// The bill lists of the statistics: 收支明细账 (the ledger of bills by the
// filters of its window), the drill-down bill list (by the condition its
// opener hands over) and 发票明细账 (the ledger of invoices).
#include <QString>
#include <QStringList>

#include "statements/QuickDateRange.h"
#include "statements/ReportStatement.h"

namespace reports {

// A three-way choice of the ledgers' filters: index 0 全部 adds nothing.
struct ChoiceFilter {
  bool on = true;
  int index = 0;
};

struct LedgerFilter {
  PeriodFilter period;
  bool companyOn = false;
  QString companyText;  // the counterparty box; empty: no counterparty test
  qint64 companyId = 0;
  ChoiceFilter billType{true, 0};   // 1 收入单 / 收款发票, 2 支出单 / 付款发票
  ChoiceFilter billState{true, 1};  // 1 未作废, 2 已作废
  ChoiceFilter refund{true, 0};     // 1 未退款, 2 已退款 (bills only)
};

// "1=1" and the tests of the filter, every column with alias a.
QString LedgerCondition(const LedgerFilter& filter, bool invoices);

// `fields`: the columns the ledger's layout names; the statement reads those,
// the keys a row is opened by and the two dates the rows are listed by. Empty, or naming a field the ledger
// does not know: every column. The select list of a ledger narrowed to `fields` as above.
QString LedgerFields(bool invoices, const QStringList& fields);
ReportStatement BillLedgerStatement(const LedgerFilter& filter, const QStringList& fields = {});
ReportStatement InvoiceLedgerStatement(const LedgerFilter& filter, const QStringList& fields = {});
// The first `rows` rows of a ledger as it lists them: by the date of the
// filter's date type, by key within a day; read without reading the rest.
ReportStatement LedgerFirstRows(bool invoices, const LedgerFilter& filter, int rows,
                                const QStringList& fields = {});
// The drill-down list: "1=1 " + the opener's condition, in bill-key order.
ReportStatement DrillStatement(const QString& drillCondition);

}  // namespace reports
