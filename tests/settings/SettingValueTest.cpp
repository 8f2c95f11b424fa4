// One settings row's value into its run-time value: the conversions, the
// fallbacks of the numeric keys and the exact key match.
#include <gtest/gtest.h>

#include <functional>

#include "core/Globals.h"
#include "settings/SettingsValues.h"
#include "settings/SystemSettingsLoader.h"

namespace {

using namespace settings;

// The values under test are globals that outlive a test, so they are reset on both sides: no test
// sees what an earlier one stored, and none leaves its own behind.
class SettingValueTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettingsValues(); }
  void TearDown() override { ResetSettingsValues(); }
};

// The reader is a function because the targets are different atomics and must be read after the
// value has been applied.
struct NumberCase {
  const char* key;
  QString value;
  std::function<int()> read;
  int expected;
};

TEST_F(SettingValueTest, NumericKeysTakeWholeNumbersOrTheirFallback) {
  auto amt = [] { return AmountDecimals.load(); };
  // A leading blank and a 0x prefix convert, a trailing blank or any other trailing text does not.
  // Numbers are not limited to a range, so 7 and -1 pass through as decimals; only pagesize has a
  // lower bound. The fallback belongs to the key: 2 for the point keys, 1 for the comma keys, 0
  // for companyrepeatflag, 9 for the font sizes and 30 for pagesize.
  const NumberCase cases[] = {
      {"point_amt", "3", amt, 3},
      {"point_amt", " 3", amt, 3},
      {"point_amt", "3 ", amt, 2},
      {"point_amt", "2.5", amt, 2},
      {"point_amt", "", amt, 2},
      {"point_amt", "7", amt, 7},
      {"point_amt", "-1", amt, -1},
      {"point_amt", "0x10", amt, 16},
      {"point_amt", "３", amt, 2},  // full-width digit
      {"point_qty", "abc", [] { return QtyDecimals.load(); }, 2},
      {"point_price", "4", [] { return PriceDecimals.load(); }, 4},
      {"comma_qty", "yes", [] { return QtyThousandsSep.load(); }, 1},
      {"comma_price", "0", [] { return PriceThousandsSep.load(); }, 0},
      {"comma_amt", "letters", [] { return AmountThousandsSep.load(); }, 1},
      {"companyrepeatflag", "word", [] { return CompanyRepeatByName.load(); }, 0},
      {"companyrepeatflag", "5", [] { return CompanyRepeatByName.load(); }, 5},
      {"desk_grid_title_fontsize", "", [] { return GridTitleFontSize.load(); }, 9},
      {"desk_grid_data_fontsize", "12", [] { return GridDataFontSize.load(); }, 12},
      {"desk_grid_data_fontsize", "12pt", [] { return GridDataFontSize.load(); }, 9},
      // The page size divides: below 1 or not a number gives 30.
      {"pagesize", "20", [] { return core::ListPageSize.load(); }, 20},
      {"pagesize", "0", [] { return core::ListPageSize.load(); }, 30},
      {"pagesize", "-3", [] { return core::ListPageSize.load(); }, 30},
      {"pagesize", "", [] { return core::ListPageSize.load(); }, 30},
      {"pagesize", "abc", [] { return core::ListPageSize.load(); }, 30},
  };
  for (const NumberCase& c : cases) {
    // No case expects 99 or 77, so a row that stored nothing would show.
    AmountDecimals = 99;  // the previous value never survives a row
    core::ListPageSize = 77;
    // True means that the key is known, not that its value converted: the rows that end in a
    // fallback return it too.
    EXPECT_TRUE(ApplySettingValue(QString::fromLatin1(c.key), c.value));
    EXPECT_EQ(c.read(), c.expected) << c.key << " = '" << c.value.toStdString() << "'";
  }
}

TEST_F(SettingValueTest, SwitchesAreOnForEveryNonZeroNumberAndOffOtherwise) {
  const std::pair<QString, bool> cases[] = {{"1", true},  {"2", true}, {"-1", true}, {"0", false},
                                            {"x", false}, {"", false}, {"1 ", false}};
  for (const auto& [value, on] : cases) {
    // Starting from the opposite state makes a call that stores nothing fail.
    AllowNegativeAmount = !on;
    ASSERT_TRUE(ApplySettingValue("amtminus", value));
    EXPECT_EQ(AllowNegativeAmount.load(), on) << value.toStdString();
  }
  // Atomics cannot be copied, so the table holds their addresses.
  const std::pair<const char*, std::atomic<bool>*> switches[] = {
      {"printfixed", &PrintFixed},
      {"lower2upper", &UpperCaseNames},
      {"editbillcode", &AllowEditBillCode},
      {"editbilldate", &AllowEditBillDate},
      {"autosave_billboxdata", &AutoSaveBillBoxData},
      {"input_companyname", &InputCompanyName},
      {"twoyear", &TwoDigitYear}};
  for (const auto& [key, target] : switches) {
    ASSERT_TRUE(ApplySettingValue(key, "1"));
    EXPECT_TRUE(target->load()) << key;
  }
}

TEST_F(SettingValueTest, TextsAreStoredAsReadAndKeysMatchExactly) {
  // Blanks at both ends stay, whereas a trailing one makes a number fall back.
  ASSERT_TRUE(ApplySettingValue("softname", " 我的账本 "));
  EXPECT_EQ(CustomSoftName.Get(), QStringLiteral(" 我的账本 "));
  ASSERT_TRUE(ApplySettingValue("amtunit", "¥"));
  EXPECT_EQ(AmountUnit.Get(), QStringLiteral("¥"));

  // The loop passes "1", so a key matched without regard to case or blanks would turn this 4 into
  // 1. The last two keys are spelled without such slips and are still refused.
  AmountDecimals = 4;
  for (const char* key : {"Point_amt", " point_amt", "point_amt ", "repeatprint", "dbver"}) {
    EXPECT_FALSE(ApplySettingValue(key, "1")) << key;
  }
  EXPECT_EQ(AmountDecimals.load(), 4);
}

}  // namespace
