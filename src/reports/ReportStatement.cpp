#include "reports/ReportStatement.h"

#include <QDate>

#include "core/QueryToMemTable.h"

namespace reports {

QString ReportStatement::Sql() const {
  return QStringLiteral("select ") + fields + QStringLiteral(" from ") + from + QStringLiteral(" where ") +
         (where.isEmpty() ? QStringLiteral("1=1") : where) + QStringLiteral(" order by ") + order;
}

core::QueryCounts RunReportStatement(const ReportStatement& statement, plat::db::MemTable* target) {
  return core::OpenQueryToMemTable(target, statement.from, statement.fields, statement.order, QString(),
                                   statement.where);
}

QString MoneyExpr(const QString& expression) {
  // round() keeps the sign of a residue such as -1e-9 as -0.0; adding 0.0 turns it into 0.
  return QStringLiteral("(round(") + expression + QStringLiteral(",6)+0.0)");
}

QString DateLiteral(const QDate& date) {
  return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

}  // namespace reports
