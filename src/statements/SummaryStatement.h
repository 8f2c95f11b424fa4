#pragma once
// 记账汇总统计: per counterparty in use the receipts, payments, issued and
// received invoices before the period (期初), in it (本期) and up to its end
// (期末), with their differences and the closing prompts.
#include <QString>
#include <QStringList>

#include "statements/QuickDateRange.h"
#include "statements/ReportStatement.h"

namespace reports {

struct SummaryFilter {
  PeriodFilter period;  // always on; its date type picks the column for bills and invoices alike
  bool companyOn = false;
  QString companyText;
  qint64 companyId = 0;
};

ReportStatement SummaryStatement(const SummaryFilter& filter);

// The thirty figures the zero filter tests (the prompts are not tested).
QStringList SummaryFigureFields();
// "f1<>0 or f2<>0 ...": the rows the zero filter keeps.
QString SummaryZeroFilter();

}  // namespace reports
