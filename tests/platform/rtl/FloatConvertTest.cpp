/*
 * Checks how doubles become text, how text becomes doubles, and three kinds of rounding: to cents,
 * to an even integer, and to one decimal for versions. Table rows feed one test body per function.
 * Many rows sit on or beside a tie, where the value a double really holds differs from the decimal
 * written in the source, so changing a digit can change what a row proves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

struct FloatTextCase {
  double value;
  const char* text;
  friend void PrintTo(const FloatTextCase& c, std::ostream* os) { *os << c.text; }
};

class FloatToStrTest : public ::testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatToStrTest, FifteenDigitsGeneralForm) {
  EXPECT_EQ(FloatToStr(GetParam().value), QLatin1String(GetParam().text));
}

// The value is cut to 15 significant digits before it is written: 0.1 + 0.2 is held as
// 0.30000000000000004 and prints "0.3". The exponent form starts at 1E15 on the large side; on the
// small side 0.0001 is still positional and 0.00001 is not. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Table, FloatToStrTest,
                         ::testing::Values(FloatTextCase{0.0, "0"}, FloatTextCase{-0.0, "0"},
                                           FloatTextCase{650.5, "650.5"}, FloatTextCase{-300, "-300"},
                                           FloatTextCase{12.5, "12.5"}, FloatTextCase{1e15, "1E15"},
                                           FloatTextCase{999999999999999.0, "999999999999999"},
                                           // Rounds to 15 digits first, then picks the form.
                                           FloatTextCase{999999999999999.9, "1E15"},
                                           FloatTextCase{0.0001, "0.0001"}, FloatTextCase{0.00001, "1E-5"},
                                           FloatTextCase{0.1 + 0.2, "0.3"},
                                           FloatTextCase{-5.551115123125783e-17, "-5.55111512312578E-17"},
                                           FloatTextCase{123456789012345678.0, "1.23456789012346E17"},
                                           FloatTextCase{1e100, "1E100"}, FloatTextCase{1.5e-300, "1.5E-300"},
                                           FloatTextCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
                                           FloatTextCase{-std::numeric_limits<double>::infinity(), "-INF"}));

struct ParseCase {
  const char* text;
  // Zero is a legitimate result ("1e-400" expects it), so a refusal needs a state of its own.
  std::optional<double> value;  // nullopt: not a number
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class StrToFloatTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatTest, ConvertsOrRejects) {
  const ParseCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  if (c.value) {
    EXPECT_EQ(StrToFloat(text), *c.value);
    // 99 is not an expected value in the table, so a fallback taken by mistake shows up.
    EXPECT_EQ(StrToFloatDef(text, 99), *c.value);
  } else {
    try {
      StrToFloat(text);
      ADD_FAILURE() << "no ConvertError";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.Message(),
                QLatin1Char('\'') + text + QStringLiteral("' is not a valid floating point value"));
    }
    double out = 7;
    EXPECT_FALSE(TryStrToFloat(text, out));
    EXPECT_EQ(StrToFloatDef(text, 99), 99);
  }
}

// Blanks around the number are dropped, but a tab is refused. Digits may be absent on one side of
// the point ("-.5", "1.") but not on both. Too small a number becomes 0, while too large a one is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToFloatTest,
    ::testing::Values(ParseCase{"1.5", 1.5}, ParseCase{"  1.5  ", 1.5}, ParseCase{"-.5", -0.5},
                      ParseCase{"+2", 2}, ParseCase{"1.", 1}, ParseCase{"1e3", 1000}, ParseCase{"1E-2", 0.01},
                      ParseCase{"2.5e+2", 250}, ParseCase{"0.1", 0.1}, ParseCase{"1e-400", 0.0},
                      ParseCase{"1,5", {}}, ParseCase{"1,000.5", {}}, ParseCase{".", {}}, ParseCase{"", {}},
                      ParseCase{"-", {}}, ParseCase{"1e", {}}, ParseCase{"e3", {}}, ParseCase{"\t1", {}},
                      ParseCase{"1 2", {}}, ParseCase{"1.2.3", {}}, ParseCase{"abc", {}},
                      ParseCase{"0x10", {}}, ParseCase{"1e400", {}}, ParseCase{"１", {}},
                      ParseCase{"INF", {}}));

struct RoundCase {
  double value;
  // The rounded amount in the unit of value, not a count of cents: 2.675 gives 2.68, not 268.
  double cents;
  friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value; }
};

class RoundToCentsTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToCentsTest, HalfCentAwayFromZeroInExtendedPrecision) {
  const double result = RoundToCents(GetParam().value);
  EXPECT_EQ(result, GetParam().cents);
  // -0.0 == 0.0 holds, so the comparison above cannot see the sign; this one requires -0.004 to
  // come back as positive zero.
  EXPECT_EQ(std::signbit(result), std::signbit(GetParam().cents));
}

// 1.005 is held as about 1.00499999999999989 and must still go up to 1.01, while 12345678.905,
// held some 7e-10 too low, must go down. Near 8.1e13 doubles lie 1/64 apart, wider than a cent,
// and the amount must come back unchanged.
INSTANTIATE_TEST_SUITE_P(Table, RoundToCentsTest,
                         ::testing::Values(RoundCase{0, 0}, RoundCase{0.004, 0}, RoundCase{-0.004, 0},
                                           RoundCase{-0.0, 0}, RoundCase{0.005, 0.01},
                                           RoundCase{-0.005, -0.01}, RoundCase{2.675, 2.68},
                                           RoundCase{0.995, 1.0}, RoundCase{1.005, 1.01},
                                           RoundCase{-1.005, -1.01}, RoundCase{1234.5649, 1234.56},
                                           // 12345678.90499999933: the double product would round up to .91.
                                           RoundCase{12345678.905, 12345678.90},
                                           RoundCase{81064793292668.92, 81064793292668.92}));

struct BankersCase {
  double value;
  qint64 rounded;
  friend void PrintTo(const BankersCase& c, std::ostream* os) { *os << c.value; }
};

class BankersRoundTest : public ::testing::TestWithParam<BankersCase> {};

TEST_P(BankersRoundTest, HalvesGoToEven) { EXPECT_EQ(BankersRound(GetParam().value), GetParam().rounded); }

// 1e15 + 0.5 is a true tie, since doubles there are 1/8 apart, and it goes to the even neighbour
// below.
INSTANTIATE_TEST_SUITE_P(Table, BankersRoundTest,
                         ::testing::Values(BankersCase{0.5, 0}, BankersCase{1.5, 2}, BankersCase{2.5, 2},
                                           BankersCase{-0.5, 0}, BankersCase{-1.5, -2}, BankersCase{-2.5, -2},
                                           BankersCase{2.4999, 2}, BankersCase{2.6, 3}, BankersCase{-2.6, -3},
                                           BankersCase{1e15 + 0.5, 1000000000000000LL}));

// 1e19 lies beyond the qint64 maximum of about 9.22e18. The table rows run under the name
// Table/BankersRoundTest, so this plain TEST can share the suite name.
TEST(BankersRoundTest, NotANumberFails) {
  EXPECT_THROW(BankersRound(std::numeric_limits<double>::quiet_NaN()), AppException);
  EXPECT_THROW(BankersRound(1e19), AppException);
}

class FormatVersionTest : public ::testing::TestWithParam<FloatTextCase> {};

TEST_P(FormatVersionTest, OneDecimalHalfUp) {
  EXPECT_EQ(FormatVersion(GetParam().value), QLatin1String(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, FormatVersionTest,
                         ::testing::Values(FloatTextCase{3.0, "3.0"}, FloatTextCase{2.25, "2.3"},
                                           FloatTextCase{2.249, "2.2"}, FloatTextCase{10, "10.0"},
                                           FloatTextCase{26.1, "26.1"}, FloatTextCase{26.14999, "26.1"}));

}  // namespace
}  // namespace plat::rtl
