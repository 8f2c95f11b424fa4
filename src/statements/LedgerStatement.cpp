/*
 * Turns a ledger's filter and the columns its layout names into a ReportStatement for bills or
 * invoices. The filter becomes one condition string on alias a; that condition sits inside a
 * subselect that picks keys, and the outer statement reads the rows of those keys in key order.
 * Separately, the full select list is cut down to the wanted columns, or kept whole when a name
 * can't be resolved. The first-rows variant builds the same statement and then swaps in a key
 * subselect with its own order and limit. Nothing here runs a query; these functions just assemble
 * text.
 */
#include "statements/LedgerStatement.h"

#include <QMap>
#include <QSet>

#include "core/Globals.h"

namespace reports {
namespace {

// Index 1 tests for `first` and index 2 for `second`; any other index adds nothing. Both values go
// into the SQL as written, so callers pass finished literals. A bill state choice with index 2,
// for example, appends " and a.billstate=2".
void AddChoice(QString& text, const ChoiceFilter& choice, const QString& column, const QString& first,
               const QString& second) {
  if (!choice.on) return;
  if (choice.index == 1) text += QStringLiteral(" and a.") + column + QLatin1Char('=') + first;
  if (choice.index == 2) text += QStringLiteral(" and a.") + column + QLatin1Char('=') + second;
}

// The columns of the two tables, each read as "a.<column>".
const QStringList kBillColumns = {"saleid",    "billsource",
                                  "billdate",  "op_name",
                                  "billtype",  "useflag",
                                  "billcode",  "company_name",
                                  "companyid", "actdate",
                                  "jsfs_name", "jszh_name",
                                  "jbr_name",  "m_summary",
                                  "m_remark",  "department_name",
                                  "ywxm_name", "invoicebillid",
                                  "t_amt",     "cnamt",
                                  "f1",        "j1",
                                  "y1",        "s1",
                                  "b1",        "q1",
                                  "w1",        "sw1",
                                  "bw1",       "qw1",
                                  "yy1",       "sy1",
                                  "by1",       "qy1",
                                  "billstate", "zf_name",
                                  "zfdate",    "printqty"};
// Names stay in lower case, because NarrowedFields lowers a field before it looks it up here. A
// table column absent from this list makes a layout that names it fall back to the full select
// list, unless a computed field bears that name.
const QStringList kInvoiceColumns = {"invoicebillid",
                                     "billsource",
                                     "billdate",
                                     "op_name",
                                     "billtype",
                                     "billcode",
                                     "company_name",
                                     "companyid",
                                     "actdate",
                                     "fplb_name",
                                     "fplb_no",
                                     "jbr_name",
                                     "m_remark",
                                     "department_name",
                                     "t_amt",
                                     "yj_amt",
                                     "wj_amt",
                                     "tk_amt",
                                     "cnamt",
                                     "f1",
                                     "j1",
                                     "y1",
                                     "s1",
                                     "b1",
                                     "q1",
                                     "w1",
                                     "sw1",
                                     "bw1",
                                     "qw1",
                                     "yy1",
                                     "sy1",
                                     "by1",
                                     "qy1",
                                     "billstate",
                                     "zf_name",
                                     "zfdate"};

// The items of a select list, split at its top-level commas.
QStringList SelectItems(const QString& list) {
  // The depth count keeps commas inside function calls from splitting an item: "a.*,round(x,2) as
  // y" gives "a.*" and "round(x,2) as y".
  QStringList items;
  int depth = 0;
  int start = 0;
  for (int i = 0; i < list.size(); ++i) {
    const QChar c = list.at(i);
    if (c == QLatin1Char('(')) ++depth;
    if (c == QLatin1Char(')')) --depth;
    if (c == QLatin1Char(',') && depth == 0) {
      items << list.mid(start, i - start);
      start = i + 1;
    }
  }
  // No comma follows the last item, so it is added here; an empty list yields one empty item.
  items << list.mid(start);
  return items;
}

// The named field of an item "expression as name"; empty for "a.*".
QString ItemName(const QString& item) {
  // The last " as " is the one that names the field, since a cast inside the expression has its
  // own: "CAST(x AS INTEGER) as y" gives "y".
  const int as = item.lastIndexOf(QStringLiteral(" as "), -1, Qt::CaseInsensitive);
  return as < 0 ? QString() : item.mid(as + 4).trimmed();
}

// `full` ("a.*," and computed fields) narrowed to the keys and `fields`.
QString NarrowedFields(const QString& full, const QStringList& columns, const QStringList& keys,
                       const QStringList& fields) {
  if (fields.isEmpty()) return full;
  QMap<QString, QString> computed;
  for (const QString& item : SelectItems(full)) {
    const QString name = ItemName(item);
    // The lookup name is lowered, but the item keeps its full text, so the expression and its
    // alias reach the select list unchanged.
    if (!name.isEmpty()) computed.insert(name.toLower(), item);
  }
  QStringList chosen;
  QSet<QString> seen;
  for (const QString& field : keys + fields) {
    const QString name = field.trimmed().toLower();
    // Keys come first in the loop, so a layout that names a key again, in whatever case, doesn't
    // select it twice.
    if (name.isEmpty() || seen.contains(name)) continue;
    seen.insert(name);
    // A computed field wins over a table column of the same name, so a narrowed list shows the
    // same expression as the full one.
    if (computed.contains(name)) {
      chosen << computed.value(name);
    } else if (columns.contains(name)) {
      chosen << QStringLiteral("a.") + name;
    } else {
      return full;  // a field of someone's own layout that only the whole row may hold
    }
  }
  return chosen.join(QLatin1Char(','));
}

// The ledger's rows picked by their keys: the keys of the condition come from
// an index, and the rows are then read in key order, so the ledger is never
// sorted as whole rows (a year of a large book would hold hundreds of
// megabytes of them in the sorter).
QString RowsByKey(const QString& key, const QString& table, const QString& condition) {
  // The subselect has its own alias a, which hides the outer one; the condition therefore tests
  // the inner table's rows. All three texts go into a single arg() call, so a "%1" within the
  // condition would not be replaced in turn.
  return QStringLiteral("a.%1 in (select a.%1 from %2 a where %3)").arg(key, table, condition);
}

}  // namespace

// The period part begins with "1=1" even when the period is off, which lets each later test simply
// start with " and ".
QString LedgerCondition(const LedgerFilter& filter, bool invoices) {
  QString text = filter.period.Condition();
  // An id left over from an earlier lookup is ignored once the box is empty. With text in the box
  // the id is tested even if it is 0.
  if (filter.companyOn && !filter.companyText.isEmpty()) {
    text += QStringLiteral(" and a.companyid=") + QString::number(filter.companyId);
  }
  AddChoice(text, filter.billType, QStringLiteral("billtype"), QStringLiteral("0"), QStringLiteral("1"));
  // The stored values are 0 and 2 here, not 0 and 1 as for the other two choices.
  AddChoice(text, filter.billState, QStringLiteral("billstate"), QStringLiteral("0"), QStringLiteral("2"));
  if (!invoices)
    AddChoice(text, filter.refund, QStringLiteral("useflag"), QStringLiteral("0"), QStringLiteral("1"));
  return text;
}

// The key, the bill type and both dates are put in front of the layout's fields, so they are
// present in a narrowed row whatever the layout names.
QString LedgerFields(bool invoices, const QStringList& fields) {
  if (invoices) {
    return NarrowedFields(core::InvoiceListFields, kInvoiceColumns,
                          {QStringLiteral("invoicebillid"), QStringLiteral("billtype"),
                           QStringLiteral("actdate"), QStringLiteral("billdate")},
                          fields);
  }
  return NarrowedFields(core::SaleListFields, kBillColumns,
                        {QStringLiteral("saleid"), QStringLiteral("billtype"), QStringLiteral("actdate"),
                         QStringLiteral("billdate")},
                        fields);
}

// The empty last member means no tables of sums, so Sql() and RunSql() give the same text.
ReportStatement BillLedgerStatement(const LedgerFilter& filter, const QStringList& fields) {
  return {LedgerFields(false, fields),
          core::SaleListFrom,
          RowsByKey(QStringLiteral("saleid"), QStringLiteral("ss_sale"), LedgerCondition(filter, false)),
          QStringLiteral("a.saleid asc"),
          {}};
}

ReportStatement InvoiceLedgerStatement(const LedgerFilter& filter, const QStringList& fields) {
  return {LedgerFields(true, fields),
          core::InvoiceListFrom,
          RowsByKey(QStringLiteral("invoicebillid"), QStringLiteral("ss_invoicebill"),
                    LedgerCondition(filter, true)),
          QStringLiteral("a.invoicebillid asc"),
          {}};
}

// The limit decides which rows are in the result, not their order: the statement still sorts by
// key, so a caller that needs date order has to sort the rows. The date column follows the
// filter's date type even when the period is off.
ReportStatement LedgerFirstRows(bool invoices, const LedgerFilter& filter, int rows,
                                const QStringList& fields) {
  ReportStatement s = invoices ? InvoiceLedgerStatement(filter, fields) : BillLedgerStatement(filter, fields);
  const QString key = invoices ? QStringLiteral("invoicebillid") : QStringLiteral("saleid");
  // Order and limit must stand inside the subselect. On the outer statement, the limit would take
  // the lowest keys instead of the earliest dates. With 50 rows by booking date, the bill
  // subselect ends in "order by a.actdate asc,a.saleid asc limit 50".
  s.where =
      RowsByKey(key, invoices ? QStringLiteral("ss_invoicebill") : QStringLiteral("ss_sale"),
                LedgerCondition(filter, invoices) + QStringLiteral(" order by a.") + filter.period.Column() +
                    QStringLiteral(" asc,a.") + key + QStringLiteral(" asc limit ") + QString::number(rows));
  return s;
}

// The condition has to be empty or start with "and", since it directly follows "1=1 ".
ReportStatement DrillStatement(const QString& drillCondition) {
  return {core::SaleListFields,
          core::SaleListFrom,
          QStringLiteral("1=1 ") + drillCondition,
          QStringLiteral("a.saleid asc"),
          {}};
}

}  // namespace reports
