/*
 * Checks the conversions between integers and text: parsing to 32 and 64 bits, in decimal and
 * hexadecimal, and writing with a minimum number of digits. The two parsers share one row type,
 * whose 64-bit value has room for both ranges. For 32 bits the throwing, the Try and the default
 * form are run on the same text and must agree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

struct IntCase {
  const char* text;
  std::optional<qint64> value;  // nullopt: not an integer
  friend void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

constexpr qint64 kIntMin = std::numeric_limits<qint32>::min();
constexpr qint64 kIntMax = std::numeric_limits<qint32>::max();

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRejects) {
  const IntCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  // Not an expected value in the table, so the check of out below proves that TryStrToInt wrote to
  // it.
  int out = 12345;
  if (c.value) {
    EXPECT_EQ(DelphiStrToInt(text), *c.value);
    EXPECT_TRUE(TryStrToInt(text, out));
    EXPECT_EQ(out, *c.value);
    EXPECT_EQ(StrToIntDef(text, 99), *c.value);
  } else {
    try {
      DelphiStrToInt(text);
      ADD_FAILURE() << "no ConvertError";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.Message(), QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
    }
    EXPECT_FALSE(TryStrToInt(text, out));
    EXPECT_EQ(StrToIntDef(text, 99), 99);
  }
}

// Leading blanks are skipped, but a trailing blank or a tab is refused. The sign stands before the
// hex prefix: "-$10" is -16. The hex limit is on bits, not on digits typed: "$000000001" has nine
// digits and is 1, while "$100000000" needs 33 bits and is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntTest,
    ::testing::Values(IntCase{" 12", 12}, IntCase{"\t12", {}}, IntCase{"12 ", {}}, IntCase{"+7", 7},
                      IntCase{"-0", 0}, IntCase{"007", 7}, IntCase{"$1F", 31}, IntCase{"0x1f", 31},
                      IntCase{"0X1F", 31}, IntCase{"x1f", 31}, IntCase{"X1F", 31}, IntCase{"-$10", -16},
                      IntCase{"-0x1F", -31}, IntCase{"2147483647", kIntMax}, IntCase{"-2147483648", kIntMin},
                      IntCase{"2147483648", {}}, IntCase{"-2147483649", {}}, IntCase{"99999999999", {}},
                      // Hex uses all 32 bits and wraps to the negative value.
                      IntCase{"$7FFFFFFF", kIntMax}, IntCase{"$80000000", kIntMin}, IntCase{"$FFFFFFFF", -1},
                      IntCase{"$000000001", 1}, IntCase{"$100000000", {}}, IntCase{"１２", {}},
                      IntCase{"", {}}, IntCase{" ", {}}, IntCase{".", {}}, IntCase{"-", {}}, IntCase{"$", {}},
                      IntCase{"0x", {}}, IntCase{"- 5", {}}, IntCase{"1e3", {}}, IntCase{"12.0", {}},
                      IntCase{"$1G", {}}, IntCase{"1,000", {}}));

class StrToInt64Test : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToInt64Test, ConvertsOrRejects) {
  const IntCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  if (c.value) {
    EXPECT_EQ(DelphiStrToInt64(text), *c.value);
  } else {
    EXPECT_THROW(DelphiStrToInt64(text), ConvertError);
  }
}

// The lowest value has a magnitude one above the highest, so it cannot be read as a positive
// qint64 and then negated. As with 32 bits, hex may fill all 64 bits and wrap to a negative value,
// but a 65th bit is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToInt64Test,
    ::testing::Values(IntCase{"2147483648", 2147483648LL},
                      IntCase{"9223372036854775807", std::numeric_limits<qint64>::max()},
                      IntCase{"-9223372036854775808", std::numeric_limits<qint64>::min()},
                      IntCase{"9223372036854775808", {}}, IntCase{"$FFFFFFFFFFFFFFFF", -1},
                      IntCase{"$10000000000000000", {}}, IntCase{" -$FF", -255}, IntCase{"", {}}));

struct PadCase {
  qint64 value;
  // The least number of digits, with the sign not counted: -7 at 3 gives "-007".
  int digits;
  const char* text;
  friend void PrintTo(const PadCase& c, std::ostream* os) { *os << c.value << '/' << c.digits; }
};

// IntToStr is the zero-width case.
class FormatZeroPaddedTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(FormatZeroPaddedTest, PadsToMinimumDigits) {
  EXPECT_EQ(FormatZeroPadded(GetParam().value, GetParam().digits), QLatin1String(GetParam().text));
}

// The width only adds digits: 1234 at 2 stays whole, and 0 at width 0 still prints "0". The lowest
// qint64 is included because negating it to get at its digits would overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatZeroPaddedTest,
    ::testing::Values(PadCase{0, 0, "0"}, PadCase{45, 3, "045"}, PadCase{-7, 3, "-007"},
                      PadCase{1234, 2, "1234"}, PadCase{1234567890123LL, 0, "1234567890123"},
                      PadCase{std::numeric_limits<qint64>::min(), 1, "-9223372036854775808"}));

}  // namespace
}  // namespace plat::rtl
