// The rule by which amounts of money enter the program: what a typed box text
// and an import cell read as, and what is refused with which message.
#include <gtest/gtest.h>

#include <cmath>

#include "core/AmountEntry.h"
#include "core/ShownAmount.h"
#include "support/QtPrinters.h"

namespace {

using core::AmountFault;
using core::AmountSyntax;

// One row of the table. A refused text is expected to read as 0, not as the number it resembles,
// so the value is checked on refusals too.
struct Case {
  const char* text;
  AmountSyntax syntax;
  AmountFault fault;
  double value;
};

// The two syntaxes differ in commas and exponents: Typed takes "1,234.56" but refuses "1e5", while
// Plain takes "1E3" but refuses "1,234.50". Decimals count after the exponent is applied:
// "1.2345E2" is 123.45 and passes, "5E-3" is 0.005 and has too many. A zero with a huge exponent
// is still zero, not out of range.
TEST(AmountEntry, ReadsCentsAndRefusesWhatCannotBeKept) {
  const auto T = AmountSyntax::Typed;
  const auto P = AmountSyntax::Plain;
  const Case cases[] = {
      {"", T, AmountFault::None, 0},
      {" 650.5 ", T, AmountFault::None, 650.5},
      {"1,234.56", T, AmountFault::None, 1234.56},
      {"-12,345,678", T, AmountFault::None, -12345678},
      {".5", T, AmountFault::None, 0.5},
      {"5.", T, AmountFault::None, 5},
      {"100.126", T, AmountFault::TooManyDecimals, 0},
      {"12.345", T, AmountFault::TooManyDecimals, 0},
      {"-0.001", T, AmountFault::TooManyDecimals, 0},
      {"12.3400", T, AmountFault::None, 12.34},  // zeros after the cents change nothing
      {"-0.00", T, AmountFault::None, 0},
      {"999,999,999,999.99", T, AmountFault::None, 999999999999.99},
      {"-999999999999.99", T, AmountFault::None, -999999999999.99},
      {"1000000000000", T, AmountFault::OutOfRange, 0},
      {"999999999999999999", T, AmountFault::OutOfRange, 0},
      {"1,23", T, AmountFault::NotANumber, 0},
      {"12,5", T, AmountFault::NotANumber, 0},
      {"1e5", T, AmountFault::NotANumber, 0},
      {"--5", T, AmountFault::NotANumber, 0},
      {"-", T, AmountFault::NotANumber, 0},
      {".", T, AmountFault::NotANumber, 0},
      {"abc", T, AmountFault::NotANumber, 0},
      {"44.444", P, AmountFault::TooManyDecimals, 0},
      {"1E3", P, AmountFault::None, 1000},
      {"1.2345E2", P, AmountFault::None, 123.45},
      {"+7.25", P, AmountFault::None, 7.25},
      {"5E-3", P, AmountFault::TooManyDecimals, 0},
      {"1E12", P, AmountFault::OutOfRange, 0},
      {"1E99999999", P, AmountFault::OutOfRange, 0},
      {"1E-99999999", P, AmountFault::TooManyDecimals, 0},
      {"0E99999999", P, AmountFault::None, 0},
      {"1,234.50", P, AmountFault::NotANumber, 0},
      {"12元", P, AmountFault::NotANumber, 0},
      {"nan", P, AmountFault::NotANumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Decoded as UTF-8 because the row "12元" holds a character outside Latin-1.
    const core::AmountReading reading = core::ReadAmountText(QString::fromUtf8(c.text), c.syntax);
    EXPECT_EQ(reading.fault, c.fault);
    EXPECT_EQ(reading.value, c.value);
    // -0.0 compares equal to 0, so the check above cannot tell them apart; only the sign bit shows
    // whether "-0.00" kept its minus.
    EXPECT_FALSE(std::signbit(reading.value) && reading.value == 0) << "no negative zero";
  }
}

TEST(AmountEntry, EveryAcceptedAmountIsItsCentsExactly) {
  // The stored double gives the typed cents back, up to the largest amount,
  // and is the same double the text itself reads as.
  const std::pair<const char*, qint64> cases[] = {
      {"0.01", 1},
      {"0.1", 10},
      {"0.29", 29},
      {"1.15", 115},
      {"350.5", 35050},
      {"456.78", 45678},
      {"100.13", 10013},
      {"-0.07", -7},
      {"10000000.07", 1000000007},
      {"123456789012.34", 12345678901234},
      {"999999999999.99", 99999999999999},
      {"-98765432109.87", -9876543210987},
  };
  for (const auto& [text, cents] : cases) {
    const core::AmountReading reading = core::ReadAmountText(QString::fromLatin1(text));
    // Stops at the first refused text, since the value checks below mean nothing without a
    // reading.
    ASSERT_TRUE(reading.Ok()) << text;
    // Rounds rather than truncates: 0.29 * 100 is slightly below 29 in binary, and a plain cast
    // would give 28.
    EXPECT_EQ(std::llround(reading.value * 100), cents) << text;
    // Exact equality on purpose: a value put together by arithmetic could be off in its last bit
    // and still round to the right cents.
    EXPECT_EQ(reading.value, QString::fromLatin1(text).toDouble()) << text;
  }
}

TEST(AmountEntry, RefusalsNameTheFieldOrTheCell) {
  EXPECT_EQ(core::AmountEntryRefusal(AmountFault::TooManyDecimals, "收入金额"),
            "收入金额最多只能有两位小数，请重新输入！");
  EXPECT_EQ(core::AmountEntryRefusal(AmountFault::OutOfRange, "初始余额"),
            "初始余额超出范围（不能超过999,999,999,999.99），请重新输入！");
  EXPECT_EQ(core::AmountEntryRefusal(AmountFault::NotANumber, "发票金额"),
            "发票金额不是有效的金额，请重新输入！");
  // An accepted amount has no message, even when a field name is given.
  EXPECT_EQ(core::AmountEntryRefusal(AmountFault::None, "发票金额"), "");
  EXPECT_EQ(core::AmountCellRefusal(AmountFault::NotANumber), "金额格式错误！");
  EXPECT_EQ(core::AmountCellRefusal(AmountFault::TooManyDecimals), "金额最多只能有两位小数！");
  EXPECT_EQ(core::AmountCellRefusal(AmountFault::OutOfRange), "金额超出范围（不能超过999,999,999,999.99）！");
}

// The steps share one object and depend on their order: Show pairs a stored amount with its text,
// and Read returns that amount only while the text is the same.
TEST(ShownAmount, TheShownTextStandsForTheStoredAmountUntilItIsChanged) {
  core::ShownAmount shown;
  EXPECT_EQ(shown.Show(350.5, "351"), "351");  // no decimals shown: rounded text
  EXPECT_EQ(shown.Read("351").value, 350.5);
  // The match is on the text, not the number: "351.00" equals "351" in value, yet it reads as 351
  // and no longer as the stored 350.5.
  EXPECT_EQ(shown.Read("351.00").value, 351);  // changed: read as typed
  EXPECT_EQ(shown.Read("351.001").fault, AmountFault::TooManyDecimals);
  // A stored amount the rule would refuse today still stands unchanged.
  shown.Show(12.345, "12.35");
  EXPECT_TRUE(shown.Read("12.35").Ok());
  EXPECT_EQ(shown.Read("12.35").value, 12.345);
  // Clear drops the pair, so the same "12.35" that just gave 12.345 is now read as typed.
  shown.Clear();
  EXPECT_EQ(shown.Read("12.35").value, 12.35);
  EXPECT_EQ(core::ShownAmount().Read("").value, 0);
}

}  // namespace
