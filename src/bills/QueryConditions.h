#pragma once
// The WHERE conditions of the document query windows: the date-range and
// state nodes of the tree (half-open ranges on the bare date column, so the
// indexes serve them), the text searches of the search bar, and the whole
// list condition. Pure text building; the dates come from the local day.
#include <QDate>
#include <QString>
#include <QStringList>

namespace bills {

// Tree nodes, in the tree's order: 0 全部, 1 今日, 2 昨日, 3 本周, 4 上周,
// 5 本月, 6 上月, 7 今年, 8 去年, 9 已作废.
const QStringList& DateTreeNodes();
inline constexpr int kTreeRoot = 0;
inline constexpr int kTreeToday = 1;
inline constexpr int kTreeVoided = 9;

// The condition of a node on `dateColumn` ("a.billdate" or "a.actdate") for
// the local day `today`; empty for the root or an unknown node.
QString TreeNodeCondition(int node, const QString& dateColumn, const QDate& today);

// searchCondition, then " and " + the node's condition (not for the root),
// then " and a.billtype=" + kind.
QString ListCondition(const QString& searchCondition, int node, const QString& dateColumn, int kind,
                      const QDate& today);

// " <column> like '%<quoted>%'" (leading blank): the quotes of the text already doubled.
QString LikeCondition(const QString& column, const QString& quoted);

// The bill query's field chooser: items 0 (模糊查询) to 15 search, 16 显示全部.
const QStringList& BillSearchItems();
inline constexpr int kSearchShowAll = 16;

// The search condition of an item for the typed text (quotes doubled here, the
// text otherwise as typed: "%" and "_" act as wildcards). An empty text gives
// " 1=1"; item 16 with a text gives a null QString (nothing changes).
QString BillSearchCondition(int item, const QString& typed);

// True when the condition names no table alias but "a." (the bill itself), so
// that the count may run on the bill table alone.
bool NamesOnlyMainTable(const QString& condition);

}  // namespace bills
