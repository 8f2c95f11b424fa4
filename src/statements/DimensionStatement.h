#pragma once
// The statistics by one dimension: per settlement account (with its opening
// balance and its balance), business item, staff member (as operator or as
// handler), department or counterparty (with its type), the number and total
// of the valid income and expense bills of a period. Every member in use is
// listed, members without bills with zeros. Bills meet their member by name,
// a counterparty by its key.
#include <QString>

#include "statements/QuickDateRange.h"
#include "statements/ReportStatement.h"

namespace reports {

enum class Dimension { Account, BusinessItem, Staff, Department, Counterparty };

// The two ways a bill belongs to a staff member.
enum class StaffRole { Operator = 0, Handler = 1 };

struct DimensionFilter {
  PeriodFilter period;
  // The member box: its text (empty: every member) and, for counterparties,
  // the key the lookup left with it.
  bool memberOn = false;
  QString memberText;
  qint64 memberId = 0;
  StaffRole staffRole = StaffRole::Handler;

  bool HasMember() const { return memberOn && !memberText.isEmpty(); }
};

// Rows: the member's own columns, then by_c_t_amt, by_s_cnt, by_s_t_amt,
// by_f_cnt, by_f_t_amt.
//   Account       name, by_qc_amt, by_b_amt (opening balance plus every valid
//                 bill of any date), order name
//   BusinessItem  name, order name
//   Staff         tablecode, name, by_department_name, order tablecode; only
//                 staff of the role (may log in / is a handler)
//   Department    name, order name
//   Counterparty  companyid, name, by_companytype, order name
ReportStatement DimensionStatement(Dimension dimension, const DimensionFilter& filter);

// The condition handed to the bill list behind a row: the period, valid
// bills, and the row's member (`key`: its name, or a counterparty's id).
QString DimensionDrillCondition(Dimension dimension, const DimensionFilter& filter, const QVariant& key);

// The bill column a staff role is counted by ("op_name" / "jbr_name").
QString StaffColumn(StaffRole role);

// The rows the zero filter keeps: any count or amount not zero. The balances
// of the account rows keep no row.
inline const QString kDimensionZeroFilter =
    QStringLiteral("by_c_t_amt<>0 or by_s_cnt<>0 or by_s_t_amt<>0 or by_f_cnt<>0 or by_f_t_amt<>0");

}  // namespace reports
