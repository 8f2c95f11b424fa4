/*
 * Composes one statement that lists each counterparty with its opening (qc), period (bq) and
 * closing (qm) figures. SubQuery registers a sum per bill table and span and returns the join that
 * reads it, under the aliases b to e. SummaryStatement turns those columns into amounts, counts,
 * differences and prompts, with closing always computed as opening plus period. The names spelled
 * in SubQuery, SummaryFigureFields and spanColumns have to agree, since the zero filter addresses
 * the result columns by name.
 */
#include "reports/SummaryStatement.h"

namespace reports {
namespace {

QString Term(const QString& alias, const QString& field) {
  // A counterparty without bills gets NULL from the left join, and NULL plus 5 is NULL in SQL; the
  // 0 keeps its other figures.
  return QStringLiteral("IFNULL(") + alias + QLatin1Char('.') + field + QStringLiteral(",0)");
}

// One table of sums per bill table and span, by counterparty, summed as the
// bills are read.
QString SubQuery(QVector<BillSums>& sums, const QString& table, const QString& prefix, const QString& first,
                 const QString& second, const QString& condition, const QString& alias) {
  BillSums bills;
  // The join alias doubles as the name of the sum table, so it must be unique within one
  // statement.
  bills.name = alias;
  bills.keys = {QStringLiteral("companyid")};
  bills.keyColumns = {QStringLiteral("t.companyid")};
  bills.table = table + QStringLiteral(" t");
  // Only bills with billstate 0 are summed, whatever the span.
  bills.where = QStringLiteral("t.billstate=0 and ") + condition;
  bills.alias = QStringLiteral("t");
  sums.append(bills);
  // With prefix "qc", first "sk" and second "fk", the columns are qc_sk_t_amt, qc_sk_cnt,
  // qc_fk_t_amt and qc_fk_cnt: `first` takes the income sums and `second` the expense sums.
  const QString p = prefix + QLatin1Char('_');
  return QStringLiteral("left join (select g.companyid,round(g.s_amt,6) as ") + p + first +
         QStringLiteral("_t_amt,g.s_cnt as ") + p + first + QStringLiteral("_cnt,round(g.f_amt,6) as ") + p +
         second + QStringLiteral("_t_amt,g.f_cnt as ") + p + second + QStringLiteral("_cnt from {") + alias +
         QStringLiteral("} g)") + alias + QStringLiteral(" on a.companyid=") + alias +
         QStringLiteral(".companyid) ");
}

}  // namespace

QStringList SummaryFigureFields() {
  // Three spans of ten figures give thirty names, from by_qc_sk_cnt to by_qm_zc_c_amt.
  QStringList fields;
  for (const char* p : {"qc", "bq", "qm"}) {
    for (const char* f : {"sk_cnt", "sk_t_amt", "kp_cnt", "kp_t_amt", "sr_c_amt", "fk_cnt", "fk_t_amt",
                          "sp_cnt", "sp_t_amt", "zc_c_amt"}) {
      fields << QStringLiteral("by_%1_%2").arg(QLatin1String(p), QLatin1String(f));
    }
  }
  return fields;
}

QString SummaryZeroFilter() {
  // join puts the test only between names, so the last name gets its own. A row stays when at
  // least one of the thirty figures is not zero.
  return SummaryFigureFields().join(QStringLiteral("<>0 or ")) + QStringLiteral("<>0");
}

ReportStatement SummaryStatement(const SummaryFilter& filter) {
  const QString column = QStringLiteral("t.") + filter.period.Column();
  // The two spans do not overlap: a bill dated on the first day counts in the period, one from the
  // day before in the opening. The last day is included.
  const QString opening = column + QStringLiteral("<") + DateLiteral(filter.period.span.from);
  const QString period = column + QStringLiteral(">=") + DateLiteral(filter.period.span.from) +
                         QStringLiteral(" and ") + column + QStringLiteral("<=") +
                         DateLiteral(filter.period.span.to);

  // Opening terms from b (bills) and c (invoices), period terms from d and e.
  struct Source {
    QString alias;
    QString field;
  };
  // kp and sp are read from the invoice sums, sk and fk from the bill sums.
  auto opening4 = [](const QString& f) {
    return Source{f == QLatin1String("kp") || f == QLatin1String("sp") ? "c" : "b", f};
  };
  auto period4 = [](const QString& f) {
    return Source{f == QLatin1String("kp") || f == QLatin1String("sp") ? "e" : "d", f};
  };
  auto amt = [](const Source& s, const QString& p) {
    return Term(s.alias, p + QLatin1Char('_') + s.field + QStringLiteral("_t_amt"));
  };
  auto cnt = [](const Source& s, const QString& p) {
    return Term(s.alias, p + QLatin1Char('_') + s.field + QStringLiteral("_cnt"));
  };

  QStringList cols = {QStringLiteral("a.companyid as companyid"), QStringLiteral("a.name as name"),
                      QStringLiteral("a.tablecode as tablecode"), QStringLiteral("f.name as by_companytype")};
  const QStringList kinds = {QStringLiteral("sk"), QStringLiteral("kp"), QStringLiteral("fk"),
                             QStringLiteral("sp")};
  // Adds ten columns for one span; the callbacks supply the expression for each kind, so opening,
  // period and closing share the same layout.
  auto spanColumns = [&](const QString& out, const std::function<QString(const QString&)>& amount,
                         const std::function<QString(const QString&)>& count) {
    for (const QString& k : kinds) {
      cols << MoneyExpr(amount(k)) + QStringLiteral(" as by_") + out + QLatin1Char('_') + k +
                  QStringLiteral("_t_amt");
      cols << QLatin1Char('(') + count(k) + QStringLiteral(") as by_") + out + QLatin1Char('_') + k +
                  QStringLiteral("_cnt");
    }
    // The brackets matter for the closing span, where an amount is itself a sum: (b+d)-(c+e) would
    // otherwise become b+d-c+e.
    auto part = [&](const char* k) { return QLatin1Char('(') + amount(QLatin1String(k)) + QLatin1Char(')'); };
    cols << MoneyExpr(part("sk") + QLatin1Char('-') + part("kp")) + QStringLiteral(" as by_") + out +
                QStringLiteral("_sr_c_amt");
    cols << MoneyExpr(part("fk") + QLatin1Char('-') + part("sp")) + QStringLiteral(" as by_") + out +
                QStringLiteral("_zc_c_amt");
  };
  const QString qc = QStringLiteral("qc");
  const QString bq = QStringLiteral("bq");
  spanColumns(
      qc, [&](const QString& k) { return amt(opening4(k), qc); },
      [&](const QString& k) { return cnt(opening4(k), qc); });
  spanColumns(
      bq, [&](const QString& k) { return amt(period4(k), bq); },
      [&](const QString& k) { return cnt(period4(k), bq); });
  spanColumns(
      QStringLiteral("qm"),
      [&](const QString& k) { return amt(opening4(k), qc) + QLatin1Char('+') + amt(period4(k), bq); },
      [&](const QString& k) { return cnt(opening4(k), qc) + QLatin1Char('+') + cnt(period4(k), bq); });
  // Same value as by_qm_sr_c_amt, written out because a select list cannot refer to its own
  // aliases. Opening sk 100 and kp 80 with period sk 50 and kp 90 give -20, which selects the "<0"
  // prompt.
  const QString x =
      MoneyExpr(amt(opening4("sk"), qc) + QLatin1Char('-') + amt(opening4("kp"), qc) + QLatin1Char('+') +
                amt(period4("sk"), bq) + QLatin1Char('-') + amt(period4("kp"), bq));
  const QString y =
      MoneyExpr(amt(opening4("fk"), qc) + QLatin1Char('-') + amt(opening4("sp"), qc) + QLatin1Char('+') +
                amt(period4("fk"), bq) + QLatin1Char('-') + amt(period4("sp"), bq));
  // The rounding inside x decides here: 0.1+0.2-0.3 leaves a tiny positive residue in floating
  // point, which rounds to 0 and gives an empty prompt.
  cols << QStringLiteral("CASE WHEN ") + x + QStringLiteral(">0 THEN '开票啦【开票小于收款】' WHEN ") + x +
              QStringLiteral("<0 THEN '收款啦【开票大于收款】' ELSE '' END as by_qm_sr_prompt");
  cols << QStringLiteral("CASE WHEN ") + y + QStringLiteral(">0 THEN '收票啦【收票小于付款】' WHEN ") + y +
              QStringLiteral("<0 THEN '付款啦【收票大于付款】' ELSE '' END as by_qm_zc_prompt");

  ReportStatement s;
  s.fields = cols.join(QLatin1Char(','));
  // The five opening brackets are closed one by each SubQuery and the last by the company type
  // join. Left joins keep counterparties that have no bills or no type.
  s.from = QStringLiteral("(((((aa_company a ") +
           SubQuery(s.sums, QStringLiteral("ss_sale"), qc, QStringLiteral("sk"), QStringLiteral("fk"),
                    opening, QStringLiteral("b")) +
           SubQuery(s.sums, QStringLiteral("ss_invoicebill"), qc, QStringLiteral("kp"), QStringLiteral("sp"),
                    opening, QStringLiteral("c")) +
           SubQuery(s.sums, QStringLiteral("ss_sale"), bq, QStringLiteral("sk"), QStringLiteral("fk"), period,
                    QStringLiteral("d")) +
           SubQuery(s.sums, QStringLiteral("ss_invoicebill"), bq, QStringLiteral("kp"), QStringLiteral("sp"),
                    period, QStringLiteral("e")) +
           QStringLiteral("left join aa_companytype f on a.companytypeid=f.companytypeid)");
  // Ten thousand counterparties meet their sums through the index the engine
  // makes on a grouped table only.
  s.GroupInSql();
  // Always true, so each further condition can be appended with " and ".
  s.where = QStringLiteral("1=1");
  // A ticked company box with no text does not narrow the list.
  if (filter.companyOn && !filter.companyText.isEmpty()) {
    s.where += QStringLiteral(" and a.companyid=") + QString::number(filter.companyId);
  }
  s.where += QStringLiteral(" and a.useflag=0");
  s.order = QStringLiteral("a.tablecode asc");
  return s;
}

}  // namespace reports
