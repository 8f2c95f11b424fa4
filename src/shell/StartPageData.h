#pragma once
// What the start page shows of today: the count and the sum of today's normal
// income and expense bills, and amounts written with the amount settings.
// Widget-free.
#include <QDate>
#include <QString>

#include "platform/dataset/MemTable.h"

namespace shell {

// One SELECT without ORDER BY into `target`, on a connection of its own:
// "select " + fields + " from " + from + " " + ("where " + filter, or "where
// 1=1" when the filter is empty). A failure writes one "A_10000" error-log
// line with the statement and leaves the target closed. False when the
// statement failed.
bool OpenAggregateQuery(const QString& fields, const QString& from, plat::db::MemTable& target,
                        const QString& filter);

// An amount with AmountDecimals places and, when AmountThousandsSep is 1,
// thousands separators ("#,##0.00"); a decimal-places setting outside 0..4
// shows up to four decimals without trailing zeros ("#,##.####").
// part -1: the whole text; 0: the text before the first "." (all of it when
// there is none); any other: the text from the first "." on (empty when none).
QString FormatAmount(double value, int part);
// The same with the settings given.
QString FormatAmount(double value, int part, int decimals, int thousandsSep);

// Normal bills (billstate 0) dated `today`, income and expense alike.
QString TodayBillsFilter(const QDate& today);
// The four figures of today in one row: I_Cnt, I_Amt (income), E_Cnt, E_Amt
// (expense); a sum over no bill is NULL.
QString TodayCountersFields();

struct TodayCounters {
  int incomeCount = 0;
  double incomeAmount = 0;
  int expenseCount = 0;
  double expenseAmount = 0;
};

// Counts and sums of today's normal income and expense bills through `work`
// (today from plat::Clock), in one statement served by the period index alone,
// cheap enough to run after every change of a bill. A failed query raises
// plat::DbError after its error-log line.
TodayCounters CountTodayBills(plat::db::MemTable& work);

}  // namespace shell
