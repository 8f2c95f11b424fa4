#include "statements/DimensionStatement.h"

#include <QVariant>

#include "core/QueryToMemTable.h"

namespace reports {
namespace {

struct Shape {
  QString table;       // the members, alias a
  QString billColumn;  // the bill column that names (or keys) the member
  QString memberKey;   // the member column it meets
  QString head;        // the member's own columns of the select list
  QString order;
};

Shape ShapeOf(Dimension dimension, StaffRole role) {
  switch (dimension) {
    case Dimension::Account:
      return {QStringLiteral("aa_chargeaccount"), QStringLiteral("jszh_name"), QStringLiteral("name"),
              QStringLiteral("a.name as name,") + MoneyExpr(QStringLiteral("IFNULL(a.qc_amt,0)")) +
                  QStringLiteral(" as by_qc_amt,") +
                  MoneyExpr(QStringLiteral("IFNULL(a.qc_amt,0)+IFNULL(round(d.s_amt-d.f_amt,6),0)")) +
                  QStringLiteral(" as by_b_amt"),
              QStringLiteral("a.name asc")};
    case Dimension::BusinessItem:
      return {QStringLiteral("aa_chargeitem"), QStringLiteral("ywxm_name"), QStringLiteral("name"),
              QStringLiteral("a.name as name"), QStringLiteral("a.name asc")};
    case Dimension::Staff:
      // A department name held by two rows must not list the member twice.
      return {
          QStringLiteral("aa_staff"), StaffColumn(role), QStringLiteral("name"),
          QStringLiteral("a.tablecode as tablecode,a.name as name,(select d.name from aa_department d where "
                         "d.name=a.department_name limit 1) as by_department_name"),
          QStringLiteral("a.tablecode asc")};
    case Dimension::Department:
      return {QStringLiteral("aa_department"), QStringLiteral("department_name"), QStringLiteral("name"),
              QStringLiteral("a.name as name"), QStringLiteral("a.name asc")};
    case Dimension::Counterparty:
      return {QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("companyid"),
              QStringLiteral("a.companyid as companyid,a.name as name,d.name as by_companytype"),
              QStringLiteral("a.name asc")};
  }
  return {};
}

// Number and total of the valid income and expense bills of the period per
// member, summed in one pass over the period's bills.
BillSums PeriodSums(const QString& billColumn, const PeriodFilter& period) {
  BillSums sums;
  sums.name = QStringLiteral("period");
  sums.keys = {QStringLiteral("by_key")};
  sums.keyColumns = {QStringLiteral("s.") + billColumn};
  sums.table = QStringLiteral("ss_sale s");
  sums.where = QStringLiteral("s.billstate=0 and ") + period.Condition(QStringLiteral("s"));
  sums.alias = QStringLiteral("s");
  return sums;
}

// Income minus expense of every valid bill of an account, of any date: read
// from the index on (billstate, jszh_name, billtype, t_amt) alone, in account
// order, without touching the bills themselves.
BillSums AccountBalanceSums(const DimensionFilter& filter) {
  BillSums sums;
  sums.name = QStringLiteral("balances");
  sums.keys = {QStringLiteral("by_key")};
  sums.keyColumns = {QStringLiteral("s.jszh_name")};
  sums.table = QStringLiteral("ss_sale s");
  sums.where = QStringLiteral("s.billstate=0");
  if (filter.HasMember())
    sums.where +=
        QStringLiteral(" and s.jszh_name='") + core::QuoteSqlText(filter.memberText) + QLatin1Char('\'');
  sums.alias = QStringLiteral("s");
  return sums;
}

QString MemberTest(Dimension dimension, const DimensionFilter& filter) {
  if (!filter.HasMember()) return {};
  if (dimension == Dimension::Counterparty)
    return QStringLiteral(" and a.companyid=") + QString::number(filter.memberId);
  return QStringLiteral(" and a.name='") + core::QuoteSqlText(filter.memberText) + QLatin1Char('\'');
}

}  // namespace

QString StaffColumn(StaffRole role) {
  return role == StaffRole::Operator ? QStringLiteral("op_name") : QStringLiteral("jbr_name");
}

ReportStatement DimensionStatement(Dimension dimension, const DimensionFilter& filter) {
  const Shape shape = ShapeOf(dimension, filter.staffRole);
  ReportStatement s;
  const QString income = QStringLiteral("IFNULL(round(b.s_amt,6),0)");
  const QString expense = QStringLiteral("IFNULL(round(b.f_amt,6),0)");
  s.fields = shape.head + QLatin1Char(',') + MoneyExpr(income + QLatin1Char('-') + expense) +
             QStringLiteral(" as by_c_t_amt,IFNULL(b.s_cnt,0) as by_s_cnt,") + MoneyExpr(income) +
             QStringLiteral(" as by_s_t_amt,IFNULL(b.f_cnt,0) as by_f_cnt,") + MoneyExpr(expense) +
             QStringLiteral(" as by_f_t_amt");
  s.sums = {PeriodSums(shape.billColumn, filter.period)};
  // The members meet their sums by key, through the index of the summed table.
  s.from = QStringLiteral("(") + shape.table + QStringLiteral(" a left join {period} b on a.") +
           shape.memberKey + QStringLiteral("=b.by_key)");
  if (dimension == Dimension::Account) {
    s.sums.append(AccountBalanceSums(filter));
    s.from = QStringLiteral("(") + s.from + QStringLiteral(" left join {balances} d on a.name=d.by_key)");
  } else if (dimension == Dimension::Counterparty) {
    s.from = QStringLiteral("(") + s.from +
             QStringLiteral(" left join aa_companytype d on a.companytypeid=d.companytypeid)");
  }
  s.where = QStringLiteral("1=1") + MemberTest(dimension, filter);
  if (dimension == Dimension::Staff) {
    s.where += filter.staffRole == StaffRole::Operator ? QStringLiteral(" and a.loginflag=1")
                                                       : QStringLiteral(" and a.jbr_flag=1");
  }
  s.where += QStringLiteral(" and a.useflag=0");
  s.order = shape.order;
  return s;
}

QString DimensionDrillCondition(Dimension dimension, const DimensionFilter& filter, const QVariant& key) {
  QString text =
      QStringLiteral(" and ") + filter.period.Condition() + QStringLiteral(" and a.billstate=0 and a.");
  const QString column = ShapeOf(dimension, filter.staffRole).billColumn;
  if (dimension == Dimension::Counterparty)
    return text + column + QLatin1Char('=') + QString::number(key.toLongLong());
  return text + column + QStringLiteral("='") + core::QuoteSqlText(key.toString()) + QLatin1Char('\'');
}

}  // namespace reports
