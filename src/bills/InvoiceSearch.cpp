/*
 * Turns a chosen search item and the typed text into a condition on the invoice list. The item's
 * index is all that links the captions, the column table and the switch, so a new or moved item
 * must be changed in all three. The typed text is quoted once on entry, and the helpers expect it
 * that way.
 */
#include "bills/InvoiceSearch.h"

#include "bills/QueryConditions.h"
#include "platform/db/SqlText.h"

namespace bills {
namespace {

// " (" + the first test + " or" + the next ... + ")".
QString AnyOf(const QStringList& columns, const QString& quoted) {
  QStringList tests;
  for (const QString& column : columns) tests << LikeCondition(column, quoted);
  // Each test starts with a blank, needed after "or" but not after the bracket: (b.name like '%x%'
  // or b.namecode like '%x%'). The column list must not be empty.
  tests.first().remove(0, 1);
  return QStringLiteral(" (") + tests.join(QStringLiteral(" or")) + QLatin1Char(')');
}

}  // namespace

const QStringList& InvoiceSearchItems() {
  static const QStringList items = {
      QStringLiteral("模糊查询"),       QStringLiteral("按单据编号查询"), QStringLiteral("按开单日期查询"),
      QStringLiteral("按开单人查询"),   QStringLiteral("按发票日期查询"), QStringLiteral("按发票类别查询"),
      QStringLiteral("按发票号码查询"), QStringLiteral("按经办人查询"),   QStringLiteral("按往来单位查询"),
      QStringLiteral("按业务部门查询"), QStringLiteral("按备注查询"),     QStringLiteral("按作废日期查询"),
      QStringLiteral("按作废人查询"),   QStringLiteral("显示全部")};
  return items;
}

QString InvoiceSearchCondition(int item, const QString& typed) {
  const QString t = plat::db::QuoteSqlText(typed);
  // Tested before the item, so an empty text gives this for 显示全部 too.
  if (t.isEmpty()) return QStringLiteral(" 1=1");
  // Dates are stored as "yyyy-mm-dd" texts, so they are matched as they stand.
  static const char* const kColumns[] = {
      nullptr,      "a.billcode", "a.billdate",        "a.op_name",  "a.actdate", "a.fplb_name", "a.fplb_no",
      "a.jbr_name", nullptr,      "a.department_name", "a.m_remark", "a.zfdate",  "a.zf_name"};
  switch (item) {
    case 0:
      return AnyOf({QStringLiteral("a.billcode"), QStringLiteral("a.billdate"), QStringLiteral("a.actdate"),
                    QStringLiteral("b.name"), QStringLiteral("b.namecode"), QStringLiteral("a.fplb_name"),
                    QStringLiteral("a.fplb_no"), QStringLiteral("a.m_remark")},
                   t);
    case 8:
      return AnyOf({QStringLiteral("b.name"), QStringLiteral("b.namecode")}, t);
    default:
      // Items 1 to 12 index the table, 6 giving a.fplb_no; its null entries 0 and 8 have their own
      // cases above.
      if (item > 0 && item < kInvoiceSearchShowAll)
        return LikeCondition(QString::fromLatin1(kColumns[item]), t);
      return QString();
  }
}

}  // namespace bills
