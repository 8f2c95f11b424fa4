#pragma once
// 收支类别统计: number and total of the valid income and expense bills of a
// period per category name and bill type (and per day when asked), joined to
// the category in use of that name.
#include <QString>

#include "statements/QuickDateRange.h"
#include "statements/ReportStatement.h"

namespace reports {

struct CategoryFilter {
  PeriodFilter period;
  QString category;  // empty: every category
  bool byDay = false;
};

// Rows: name, [by_date,] by_typeflag, by_c_t_amt, by_s_cnt, by_s_t_amt,
// by_f_cnt, by_f_t_amt. A name held by an income and an expense category
// joins each bill group to the category of the group's own type only.
ReportStatement CategoryStatement(const CategoryFilter& filter);

// The condition handed to the bill list behind one row: the period, valid
// bills, the category name, the row's bill type (a name used for both types
// gives two rows) and, with the day split, the row's day ("yyyy-mm-dd").
QString CategoryDrillCondition(const CategoryFilter& filter, const QString& name, int incomeCount,
                               const QString& day);

// The rows the zero filter keeps.
inline const QString kCategoryZeroFilter =
    QStringLiteral("by_c_t_amt<>0 or by_s_cnt<>0 or by_s_t_amt<>0 or by_f_cnt<>0 or by_f_t_amt<>0");

}  // namespace reports
