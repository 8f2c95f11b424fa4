// Ranking a column's values and the linear stable sort by ranks.
#include <gtest/gtest.h>

#include <QDate>

#include "platform/grid/ValueRanks.h"

using plat::ui::RankValues;
using plat::ui::SortByRanks;

namespace {

const QCollator& Chinese() {
  static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
  return collator;
}

TEST(ValueRanks, NumbersAndDatesByValueTextsByPinyinNullFirst) {
  const struct {
    const char* name;
    QVector<QVariant> values;
    QVector<int> ranks;
  } cases[] = {
      {"numbers", {10, QVariant(), 2.5, 10, 100}, {2, 0, 1, 2, 3}},
      {"dates", {QDate(2024, 5, 1), QDate(2023, 12, 31), QDate(2024, 5, 1)}, {2, 1, 2}},
      {"texts", {"中华", "阿里", "北方", "阿里", QVariant()}, {3, 1, 2, 1, 0}},
      {"mixed text and number", {"10", 9, "9a"}, {1, 2, 3}},  // by text: "10" < "9" < "9a"
  };
  for (const auto& c : cases) {
    const auto ranked = RankValues(c.values, Chinese());
    EXPECT_EQ(ranked.ranks, c.ranks) << c.name;
    // One representative per rank, NULL first.
    ASSERT_EQ(ranked.representatives.size(), *std::max_element(c.ranks.begin(), c.ranks.end()) + 1) << c.name;
    EXPECT_FALSE(ranked.representatives[0].isValid()) << c.name;
    for (int r = 0; r < c.values.size(); ++r) {
      if (c.ranks[r] > 0) {
        EXPECT_EQ(ranked.representatives[c.ranks[r]], c.values[r]) << c.name;
      }
    }
  }
}

TEST(ValueRanks, SortByRanksIsStableKeyByKeyWithTheLastDescending) {
  const QVector<int> group{2, 1, 2, 1, 1, 2};
  const QVector<int> amount{1, 3, 1, 0, 3, 2};
  std::vector<int> rows{0, 1, 2, 3, 4, 5};
  SortByRanks(rows, {&group, &amount}, true);
  // Group 1: rows 1, 4 (amount 3, load order), then 3; group 2: row 5, then 0, 2.
  EXPECT_EQ(rows, (std::vector<int>{1, 4, 3, 5, 0, 2}));
  SortByRanks(rows, {&amount}, false);
  EXPECT_EQ(rows, (std::vector<int>{3, 0, 2, 5, 1, 4}));  // equal amounts keep the previous order
}

}  // namespace
