#pragma once
// Ordering a column's values for grouping and sorting: dense ranks (equal
// values share one, NULL ranks 0 and comes first), numbers and dates by
// value, everything else by its text under the given collation; and a stable
// sort of row numbers by such ranks in linear time.
#include <QCollator>
#include <QVariant>
#include <QVector>
#include <vector>

namespace plat::ui {

struct ValueRanks {
  QVector<int> ranks;                 // per value
  QVector<QVariant> representatives;  // per rank: one value of it (index 0: NULL)
};

ValueRanks RankValues(const QVector<QVariant>& values, const QCollator& collator);

// Orders rows by the keys in turn (the first decides first), equal rows
// keeping their order; the last key may run descending.
void SortByRanks(std::vector<int>& rows, const QVector<const QVector<int>*>& keys, bool lastDescending);

}  // namespace plat::ui
