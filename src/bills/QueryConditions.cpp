#include "bills/QueryConditions.h"

#include <QRegularExpression>

#include "platform/db/SqlText.h"

namespace bills {
namespace {

QString Day(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString Range(const QString& column, const QDate& lo, const QDate& hi) {
  return column + QStringLiteral(">='") + Day(lo) + QStringLiteral("' and ") + column + QStringLiteral("<'") +
         Day(hi) + QLatin1Char('\'');
}

QString Like(const QString& column, const QString& text) { return LikeCondition(column, text); }

// What a bill is matched through beyond its own columns: its counterparty's
// name or name code, its linked invoice's code or number.
struct RelatedText {
  const char* key;  // the bill's column holding the related row's key
  const char* table;
  const char* first;
  const char* second;
};
constexpr RelatedText kCompanyText{"companyid", "aa_company", "name", "namecode"};
constexpr RelatedText kInvoiceText{"invoicebillid", "ss_invoicebill", "billcode", "fplb_no"};

// " first like … or second like …" of the related row.
QString RelatedMatch(const RelatedText& r, const QString& text) {
  return Like(QString::fromLatin1(r.first), text) + QStringLiteral(" or") +
         Like(QString::fromLatin1(r.second), text);
}

QString RelatedByKey(const RelatedText& r, const QString& text) {
  const QString key = QString::fromLatin1(r.key);
  return QStringLiteral(" exists(select 1 from ") + QString::fromLatin1(r.table) + QStringLiteral(" where ") +
         key + QStringLiteral("=a.") + key + QStringLiteral(" and (") + RelatedMatch(r, text).mid(1) +
         QStringLiteral("))");
}

QString RelatedAsSet(const RelatedText& r, const QString& text) {
  const QString key = QString::fromLatin1(r.key);
  return QStringLiteral(" a.") + key + QStringLiteral(" in (select ") + key + QStringLiteral(" from ") +
         QString::fromLatin1(r.table) + QStringLiteral(" where") + RelatedMatch(r, text) +
         QStringLiteral(")");
}

// The bills within this many keys of the newest look their counterparty and
// invoice up by key: a page walks the bills newest first and stops after its
// rows, so a search that many recent bills match costs what its page shows,
// whatever the book holds (at most this many look-ups of each). A walk that
// goes further back (few matches, a deep page, a count) gathers the matching
// counterparties and invoices once, on reaching the first older bill, and
// tests each bill's keys against them.
constexpr int kNewestLookedUpByKey = 5000;

QString RelatedLike(const QString& text) {
  return QStringLiteral(" case when a.saleid>(select max(saleid) from ss_sale)-") +
         QString::number(kNewestLookedUpByKey) + QStringLiteral(" then") + RelatedByKey(kCompanyText, text) +
         QStringLiteral(" or") + RelatedByKey(kInvoiceText, text) + QStringLiteral(" else") +
         RelatedAsSet(kCompanyText, text) + QStringLiteral(" or") + RelatedAsSet(kInvoiceText, text) +
         QStringLiteral(" end");
}

}  // namespace

QString LikeCondition(const QString& column, const QString& quoted) {
  return QLatin1Char(' ') + column + QStringLiteral(" like '%") + quoted + QStringLiteral("%'");
}

const QStringList& DateTreeNodes() {
  static const QStringList nodes = {QStringLiteral("全部"),  QStringLiteral("今日"), QStringLiteral("昨日"),
                                    QStringLiteral("本周"),  QStringLiteral("上周"), QStringLiteral("本月"),
                                    QStringLiteral("上月"),  QStringLiteral("今年"), QStringLiteral("去年"),
                                    QStringLiteral("已作废")};
  return nodes;
}

QString TreeNodeCondition(int node, const QString& dateColumn, const QDate& today) {
  // Weeks start on Sunday, as the date tree has always counted them.
  const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
  const QDate month(today.year(), today.month(), 1);
  const QDate year(today.year(), 1, 1);
  switch (node) {
    case 1:
      return Range(dateColumn, today, today.addDays(1));
    case 2:
      return Range(dateColumn, today.addDays(-1), today);
    case 3:
      return Range(dateColumn, sunday, sunday.addDays(7));
    case 4:
      return Range(dateColumn, sunday.addDays(-7), sunday);
    case 5:
      return Range(dateColumn, month, month.addMonths(1));
    case 6:
      return Range(dateColumn, month.addMonths(-1), month);
    case 7:
      return Range(dateColumn, year, year.addYears(1));
    case 8:
      return Range(dateColumn, year.addYears(-1), year);
    case 9:
      return QStringLiteral("a.billstate=2");
    default:
      return QString();
  }
}

QString ListCondition(const QString& searchCondition, int node, const QString& dateColumn, int kind,
                      const QDate& today) {
  QString condition = searchCondition;
  const QString nodeCondition = TreeNodeCondition(node, dateColumn, today);
  if (!nodeCondition.isEmpty()) condition += QStringLiteral(" and ") + nodeCondition;
  return condition + QStringLiteral(" and a.billtype=") + QString::number(kind);
}

const QStringList& BillSearchItems() {
  static const QStringList items = {
      QStringLiteral("模糊查询"),       QStringLiteral("按单据编号查询"), QStringLiteral("按开单日期查询"),
      QStringLiteral("按开单人查询"),   QStringLiteral("按记账日期查询"), QStringLiteral("按收支类别查询"),
      QStringLiteral("按收支账户查询"), QStringLiteral("按经办人查询"),   QStringLiteral("按摘要查询"),
      QStringLiteral("按往来单位查询"), QStringLiteral("按业务部门查询"), QStringLiteral("按业务项目查询"),
      QStringLiteral("按关联发票查询"), QStringLiteral("按备注查询"),     QStringLiteral("按作废日期查询"),
      QStringLiteral("按作废人查询"),   QStringLiteral("显示全部")};
  return items;
}

QString BillSearchCondition(int item, const QString& typed) {
  const QString t = plat::db::QuoteSqlText(typed);
  if (t.isEmpty()) return QStringLiteral(" 1=1");
  switch (item) {
    case 0:
      return QStringLiteral(" (") + Like(QStringLiteral("a.billcode"), t).mid(1) + QStringLiteral(" or") +
             Like(QStringLiteral("a.billdate"), t) + QStringLiteral(" or") +
             Like(QStringLiteral("a.actdate"), t) + QStringLiteral(" or") + RelatedLike(t) +
             QStringLiteral(" or") + Like(QStringLiteral("a.ywxm_name"), t) + QStringLiteral(" or") +
             Like(QStringLiteral("a.m_summary"), t) + QStringLiteral(" or") +
             Like(QStringLiteral("a.jsfs_name"), t) + QStringLiteral(" or") +
             Like(QStringLiteral("a.jszh_name"), t) + QStringLiteral(" or") +
             Like(QStringLiteral("a.m_remark"), t) + QStringLiteral(")");
    case 1:
      return Like(QStringLiteral("a.billcode"), t);
    case 2:
      return Like(QStringLiteral("a.billdate"), t);
    case 3:
      return Like(QStringLiteral("a.op_name"), t);
    case 4:
      return Like(QStringLiteral("a.actdate"), t);
    case 5:
      return Like(QStringLiteral("a.jsfs_name"), t);
    case 6:
      return Like(QStringLiteral("a.jszh_name"), t);
    case 7:
      return Like(QStringLiteral("a.jbr_name"), t);
    case 8:
      return Like(QStringLiteral("a.m_summary"), t);
    case 9:
      return QStringLiteral(" (") + Like(QStringLiteral("b.name"), t).mid(1) + QStringLiteral(" or") +
             Like(QStringLiteral("b.namecode"), t) + QStringLiteral(")");
    case 10:
      return Like(QStringLiteral("a.department_name"), t);
    case 11:
      return Like(QStringLiteral("a.ywxm_name"), t);
    case 12:
      return QStringLiteral(" (") + Like(QStringLiteral("d.billcode"), t).mid(1) + QStringLiteral(" or") +
             Like(QStringLiteral("d.fplb_no"), t) + QStringLiteral(")");
    case 13:
      return Like(QStringLiteral("a.m_remark"), t);
    case 14:
      return Like(QStringLiteral("a.zfdate"), t);
    case 15:
      return Like(QStringLiteral("a.zf_name"), t);
    default:
      return QString();
  }
}

bool NamesOnlyMainTable(const QString& condition) {
  static const QRegularExpression other(QStringLiteral("(^|[^A-Za-z0-9_.])[b-zB-Z]\\."));
  // Quoted texts may hold anything; only the SQL around them counts.
  QString bare;
  bool quoted = false;
  for (const QChar c : condition) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted) bare += c;
  }
  return !other.match(bare).hasMatch();
}

}  // namespace bills
