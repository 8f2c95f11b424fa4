#pragma once
// The invoice query's field chooser and the search conditions it builds:
// one chosen column, or the fuzzy search over eight columns. Pure text
// building over the invoice list's aliases (a invoice, b counterparty).
#include <QString>
#include <QStringList>

namespace bills {

// Items 0 (模糊查询) to 12 search, 13 显示全部.
const QStringList& InvoiceSearchItems();
inline constexpr int kInvoiceSearchShowAll = 13;

// The condition of an item for the typed text (quotes doubled, the text
// otherwise as typed: "%" and "_" act as wildcards). An empty text gives
// " 1=1"; 显示全部 with a text gives a null QString (nothing changes).
QString InvoiceSearchCondition(int item, const QString& typed);

}  // namespace bills
