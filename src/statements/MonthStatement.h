#pragma once
// 收支月度图: the income, expense and difference of the valid bills per month
// of one year, by bill date or booking date, for every counterparty or one.
#include <QString>
#include <QStringList>
#include <array>

#include "statements/ReportStatement.h"

namespace plat::db {
class MemTable;
}

namespace reports {

struct MonthFilter {
  int year = 0;
  int dateType = 1;  // 0 billdate, 1 actdate
  bool companyOn = false;
  QString companyText;
  qint64 companyId = 0;
};

// One row per month of the year that has valid bills: by_s_t_name ("2026-3"),
// by_s_t_amt, by_f_t_amt, by_c_t_amt; months in order.
ReportStatement MonthStatement(const MonthFilter& filter);

struct MonthFigures {
  double income = 0;
  double expense = 0;
  double balance = 0;
};

// The twelve months of a loaded result, January first; a month without a row
// has zeros.
std::array<MonthFigures, 12> TwelveMonths(plat::db::MemTable& rows);

// "一月" ... "十二月"; empty outside 1 to 12.
QString MonthCaption(int month);

// The years offered: 2010 to 2030, and the current year wherever it lies.
QStringList ChartYears(int currentYear);

}  // namespace reports
