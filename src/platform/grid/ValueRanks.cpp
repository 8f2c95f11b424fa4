/*
 * Replaces cell values by small integers so that rows can be sorted without comparing values
 * again. RankValues reduces a column to its distinct keys, sorts just those and numbers them from
 * 1. SortByRanks then takes one such rank vector per key column and reorders row numbers by
 * counting. Row numbers index the rank vectors directly, so each vector must cover every row
 * passed in.
 */
#include "platform/grid/ValueRanks.h"

#include <QCollatorSortKey>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <numeric>

#include "platform/grid/CellText.h"

namespace plat::ui {

namespace {

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A value as a number for ordering: numbers by value, dates and times by their time.
bool OrderNumber(const QVariant& v, double& out) {
  if (IsNumericValue(v)) {
    out = v.toDouble();
    return true;
  }
  switch (v.typeId()) {
    case QMetaType::QDate:
      out = static_cast<double>(v.toDate().toJulianDay());
      return true;
    case QMetaType::QDateTime:
      out = static_cast<double>(v.toDateTime().toMSecsSinceEpoch());
      return true;
    case QMetaType::Bool:
      out = v.toBool() ? 1 : 0;
      return true;
    default:
      return false;
  }
}

// Gives each distinct key an id in order of first appearance; ids[r] = -1 for NULL.
template <typename Key, typename KeyOf>
QVector<Key> DistinctKeys(const QVector<QVariant>& values, QVector<int>& ids, QVector<int>& firstRow,
                          KeyOf keyOf) {
  // An id is also the index into keys and firstRow. The values b, NULL, a, b give keys b, a, ids
  // 0, -1, 1, 0 and firstRow 0, 2.
  QHash<Key, int> idOf;
  QVector<Key> keys;
  ids.resize(values.size());
  for (int r = 0; r < values.size(); ++r) {
    if (IsNullValue(values[r])) {
      ids[r] = -1;
      continue;
    }
    Key key = keyOf(values[r]);
    auto it = idOf.find(key);
    if (it == idOf.end()) {
      it = idOf.insert(key, keys.size());
      keys << key;
      firstRow << r;
    }
    ids[r] = it.value();
  }
  return keys;
}

}  // namespace

ValueRanks RankValues(const QVector<QVariant>& values, const QCollator& collator) {
  // One value without a number sends the whole column to text order, because both kinds of key
  // cannot be mixed in one sort. NULLs do not affect the choice.
  bool numeric = true;
  for (const QVariant& v : values) {
    double d;
    if (!IsNullValue(v) && !OrderNumber(v, d)) {
      numeric = false;
      break;
    }
  }
  QVector<int> ids, firstRow;
  QVector<int> order;  // distinct ids in ascending order
  if (numeric) {
    const QVector<double> keys = DistinctKeys<double>(values, ids, firstRow, [](const QVariant& v) {
      double d = 0;
      OrderNumber(v, d);
      return d;
    });
    order.resize(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  } else {
    const QVector<QString> texts = DistinctKeys<QString>(values, ids, firstRow, ValueText);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(texts.size());
    // Sort keys are built once per distinct text, which spares the collator's work in each
    // comparison.
    for (const QString& t : texts) sortKeys.push_back(collator.sortKey(t));
    order.resize(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = sortKeys[a].compare(sortKeys[b]);
      // Texts the collator holds equal still have separate ids, so plain string order settles
      // which ranks first.
      return c != 0 ? c < 0 : texts[a] < texts[b];
    });
  }
  ValueRanks out;
  QVector<int> rankOfId(order.size());
  out.representatives.reserve(order.size() + 1);
  // Slot 0 is filled even when no NULL occurs, so that a rank can be used as an index directly.
  out.representatives << QVariant();
  for (int i = 0; i < order.size(); ++i) {
    // In the example above a gets rank 1 and b rank 2, so the ranks become 2, 0, 1, 2.
    rankOfId[order[i]] = i + 1;
    out.representatives << values[firstRow[order[i]]];
  }
  out.ranks.resize(values.size());
  for (int r = 0; r < values.size(); ++r) out.ranks[r] = ids[r] < 0 ? 0 : rankOfId[ids[r]];
  return out;
}

void SortByRanks(std::vector<int>& rows, const QVector<const QVector<int>*>& keys, bool lastDescending) {
  // Least significant key first; each counting pass is stable.
  std::vector<int> next(rows.size());
  // Going from the last key to the first works because each pass keeps the order of equal rows
  // left by the one before.
  for (int k = keys.size() - 1; k >= 0; --k) {
    const QVector<int>& rank = *keys[k];
    const int top = rank.isEmpty() ? 0 : *std::max_element(rank.begin(), rank.end());
    const bool descending = lastDescending && k == keys.size() - 1;
    // Mirroring the rank reverses the order yet keeps equal rows stable; NULL, with rank 0, then
    // comes last.
    auto slot = [&](int row) { return descending ? top - rank[row] : rank[row]; };
    // Counts are stored one place higher, so the running sum makes start[s] the first position for
    // slot s. Slots 1, 0, 1 give 0, 1, 3: the row in slot 0 goes to position 0, the others to 1
    // and 2.
    std::vector<int> start(top + 2, 0);
    for (int row : rows) ++start[slot(row) + 1];
    for (int i = 1; i < static_cast<int>(start.size()); ++i) start[i] += start[i - 1];
    for (int row : rows) next[start[slot(row)]++] = row;
    rows.swap(next);
  }
}

}  // namespace plat::ui
