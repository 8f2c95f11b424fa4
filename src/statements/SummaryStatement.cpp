/*
 * Builds, without running it, the SQL that sets each counterparty's receipts and payments against
 * its issued and received invoices, before the period, in it and up to its end. Join records one
 * sum per bill table and span and returns the join text for it; the select list reads those sums
 * through the aliases b to e, and the closing figures add the opening and period terms. The names
 * in SummaryFigureFields are spelled separately from the select list and must stay equal to its
 * column aliases.
 */
#include "statements/SummaryStatement.h"

namespace reports {
namespace {

// One table of sums per bill table and span, by counterparty, summed as the
// bills are read and met by key through the index of the summed table.
QString Join(QVector<BillSums>& sums, const QString& table, const QString& condition, const QString& alias) {
  // A bill whose companyid is null equals no counterparty in this join, so it counts in no row.
  BillSums bills;
  bills.name = alias;
  bills.keys = {QStringLiteral("companyid")};
  bills.keyColumns = {QStringLiteral("t.companyid")};
  bills.table = table + QStringLiteral(" t");
  // The condition goes in without parentheses, so it must be a chain of ands: an or at its top
  // level would let bills past the billstate test.
  bills.where = QStringLiteral("t.billstate=0 and ") + condition;
  bills.alias = QStringLiteral("t");
  sums.append(bills);
  return QStringLiteral("left join {") + alias + QStringLiteral("} ") + alias +
         QStringLiteral(" on a.companyid=") + alias + QStringLiteral(".companyid) ");
}

}  // namespace

QStringList SummaryFigureFields() {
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
  return SummaryFigureFields().join(QStringLiteral("<>0 or ")) + QStringLiteral("<>0");
}

ReportStatement SummaryStatement(const SummaryFilter& filter) {
  const QString column = QStringLiteral("t.") + filter.period.Column();
  // For a period from 2026-03-01 to 2026-03-31, a bill of 28 February is opening, those of 1 and
  // 31 March are in the period, and one of 1 April is in neither.
  const QString opening = column + QStringLiteral("<") + DateLiteral(filter.period.span.from);
  const QString period = column + QStringLiteral(">=") + DateLiteral(filter.period.span.from) +
                         QStringLiteral(" and ") + column + QStringLiteral("<=") +
                         DateLiteral(filter.period.span.to);

  // Opening terms from b (bills) and c (invoices), period terms from d and e;
  // 收款 and 开票 are the first bill type of their table (s_), 付款 and 收票 the
  // second (f_).
  struct Source {
    QString alias;
    QString field;
  };
  // "kp" gives alias c here, which side turns into c.s_ and amt into IFNULL(round(c.s_amt,6),0);
  // "fk" gives b and so b.f_amt.
  auto opening4 = [](const QString& f) {
    return Source{f == QLatin1String("kp") || f == QLatin1String("sp") ? "c" : "b", f};
  };
  auto period4 = [](const QString& f) {
    return Source{f == QLatin1String("kp") || f == QLatin1String("sp") ? "e" : "d", f};
  };
  auto side = [](const Source& s) {
    return s.alias + (s.field == QLatin1String("sk") || s.field == QLatin1String("kp")
                          ? QStringLiteral(".s_")
                          : QStringLiteral(".f_"));
  };
  // The left join yields nulls for a counterparty without bills in a span, and one null term would
  // make a whole sum or difference null, so each term falls back to 0.
  auto amt = [&side](const Source& s) {
    return QStringLiteral("IFNULL(round(") + side(s) + QStringLiteral("amt,6),0)");
  };
  auto cnt = [&side](const Source& s) {
    return QStringLiteral("IFNULL(") + side(s) + QStringLiteral("cnt,0)");
  };

  QStringList cols = {QStringLiteral("a.companyid as companyid"), QStringLiteral("a.name as name"),
                      QStringLiteral("a.tablecode as tablecode"), QStringLiteral("f.name as by_companytype")};
  const QStringList kinds = {QStringLiteral("sk"), QStringLiteral("kp"), QStringLiteral("fk"),
                             QStringLiteral("sp")};
  auto spanColumns = [&](const QString& out, const std::function<QString(const QString&)>& amount,
                         const std::function<QString(const QString&)>& count) {
    for (const QString& k : kinds) {
      cols << MoneyExpr(amount(k)) + QStringLiteral(" as by_") + out + QLatin1Char('_') + k +
                  QStringLiteral("_t_amt");
      cols << QLatin1Char('(') + count(k) + QStringLiteral(") as by_") + out + QLatin1Char('_') + k +
                  QStringLiteral("_cnt");
    }
    // The closing amounts are sums of two terms, so they need parentheses before the minus:
    // (100+50)-(30+20) is 100, while 100+50-30+20 would be 140.
    auto part = [&](const char* k) { return QLatin1Char('(') + amount(QLatin1String(k)) + QLatin1Char(')'); };
    cols << MoneyExpr(part("sk") + QLatin1Char('-') + part("kp")) + QStringLiteral(" as by_") + out +
                QStringLiteral("_sr_c_amt");
    cols << MoneyExpr(part("fk") + QLatin1Char('-') + part("sp")) + QStringLiteral(" as by_") + out +
                QStringLiteral("_zc_c_amt");
  };
  const QString qc = QStringLiteral("qc");
  const QString bq = QStringLiteral("bq");
  spanColumns(
      qc, [&](const QString& k) { return amt(opening4(k)); },
      [&](const QString& k) { return cnt(opening4(k)); });
  spanColumns(
      bq, [&](const QString& k) { return amt(period4(k)); },
      [&](const QString& k) { return cnt(period4(k)); });
  spanColumns(
      QStringLiteral("qm"),
      [&](const QString& k) { return amt(opening4(k)) + QLatin1Char('+') + amt(period4(k)); },
      [&](const QString& k) { return cnt(opening4(k)) + QLatin1Char('+') + cnt(period4(k)); });
  // Same value as by_qm_sr_c_amt, written out again because a select column cannot use the alias
  // of another in the same list.
  const QString x = MoneyExpr(amt(opening4("sk")) + QLatin1Char('-') + amt(opening4("kp")) +
                              QLatin1Char('+') + amt(period4("sk")) + QLatin1Char('-') + amt(period4("kp")));
  const QString y = MoneyExpr(amt(opening4("fk")) + QLatin1Char('-') + amt(opening4("sp")) +
                              QLatin1Char('+') + amt(period4("fk")) + QLatin1Char('-') + amt(period4("sp")));
  // Receipts of 100 against invoices of 80 give 20 and the first prompt, 80 against 100 the
  // second, and equal amounts an empty text.
  cols << QStringLiteral("CASE WHEN ") + x + QStringLiteral(">0 THEN '开票啦【开票小于收款】' WHEN ") + x +
              QStringLiteral("<0 THEN '收款啦【开票大于收款】' ELSE '' END as by_qm_sr_prompt");
  cols << QStringLiteral("CASE WHEN ") + y + QStringLiteral(">0 THEN '收票啦【收票小于付款】' WHEN ") + y +
              QStringLiteral("<0 THEN '付款啦【收票大于付款】' ELSE '' END as by_qm_zc_prompt");

  ReportStatement s;
  s.fields = cols.join(QLatin1Char(','));
  // Each joined piece closes one of the five opening parentheses, so a further join needs one more
  // in front.
  s.from = QStringLiteral("(((((aa_company a ") + Join(s.sums, QStringLiteral("ss_sale"), opening, "b") +
           Join(s.sums, QStringLiteral("ss_invoicebill"), opening, "c") +
           Join(s.sums, QStringLiteral("ss_sale"), period, "d") +
           Join(s.sums, QStringLiteral("ss_invoicebill"), period, "e") +
           QStringLiteral("left join aa_companytype f on a.companytypeid=f.companytypeid)");
  s.where = QStringLiteral("1=1");
  // The text only decides whether the filter applies, and companyId picks the row; an empty text
  // keeps every counterparty in use even when companyOn is set.
  if (filter.companyOn && !filter.companyText.isEmpty()) {
    s.where += QStringLiteral(" and a.companyid=") + QString::number(filter.companyId);
  }
  s.where += QStringLiteral(" and a.useflag=0");
  s.order = QStringLiteral("a.tablecode asc");
  return s;
}

}  // namespace reports
