/*
 * Checks FormatFloat, which lays out a number by a mask of digit placeholders, literals and
 * sections. One test body serves all the tables; each is instantiated under its own prefix, which
 * keeps the test names apart and groups the rows by the rule they exercise. The expected texts
 * follow from the exact binary value of the double, not from the decimal written in the row.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <limits>

#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

struct MaskCase {
  const char* mask;
  double value;
  const char* text;
  // The mask alone would not identify a row, since masks recur with different values. Seventeen
  // digits tell any two doubles apart: 0.045 prints as 0.044999999999999998.
  friend void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << '"' << c.mask << "\" " << std::setprecision(17) << c.value;
  }
};

class FormatFloatTest : public ::testing::TestWithParam<MaskCase> {};

// FormatFloat and RoundToCents are not interchangeable: 2.675 shows as "2.67" under "0.00", while
// RoundToCents makes 2.68 of it.
TEST_P(FormatFloatTest, AppliesMask) {
  EXPECT_EQ(FormatFloat(QString::fromUtf8(GetParam().mask), GetParam().value),
            QString::fromUtf8(GetParam().text));
}

// The number formats of the grid settings, each with 0, 0.5, -1234.565
// (held as -1234.56500000000005), 2.675 (held as 2.67499999999999982) and 1e12.
INSTANTIATE_TEST_SUITE_P(
    GridFormats, FormatFloatTest,
    ::testing::Values(
        MaskCase{"#,##0", 0, "0"}, MaskCase{"#,##0", 0.5, "1"}, MaskCase{"#,##0", -1234.565, "-1,235"},
        MaskCase{"#,##0", 2.675, "3"}, MaskCase{"#,##0", 1e12, "1,000,000,000,000"},
        MaskCase{"#,##0.00", 0, "0.00"}, MaskCase{"#,##0.00", 0.5, "0.50"},
        MaskCase{"#,##0.00", -1234.565, "-1,234.57"}, MaskCase{"#,##0.00", 2.675, "2.67"},
        MaskCase{"#,##0.00", 1e12, "1,000,000,000,000.00"}, MaskCase{"#,##0.0000", -1234.565, "-1,234.5650"},
        MaskCase{"#,##0.0000", 2.675, "2.6750"}, MaskCase{"#,##.####", 0, ""},
        MaskCase{"#,##.####", 0.5, ".5"}, MaskCase{"#,##.####", -1234.565, "-1,234.565"},
        MaskCase{"#,##.####", 2.675, "2.675"}, MaskCase{"#,##.####", 1e12, "1,000,000,000,000"},
        MaskCase{"0", 0, "0"}, MaskCase{"0", 0.5, "1"}, MaskCase{"0", -1234.565, "-1235"},
        MaskCase{"0", 2.675, "3"}, MaskCase{"0", 1e12, "1000000000000"}, MaskCase{"0.00", 0, "0.00"},
        MaskCase{"0.00", 0.5, "0.50"}, MaskCase{"0.00", -1234.565, "-1234.57"},
        MaskCase{"0.00", 2.675, "2.67"}, MaskCase{"0.00", 1e12, "1000000000000.00"},
        MaskCase{"#.####", 0, ""}, MaskCase{"#.####", 0.5, ".5"}, MaskCase{"#.####", -1234.565, "-1234.565"},
        MaskCase{"#.####", 2.675, "2.675"}, MaskCase{"#.####", 1e12, "1000000000000"},
        MaskCase{"0.0000000000", 0, "0.0000000000"}, MaskCase{"0.0000000000", -1234.565, "-1234.5650000000"},
        MaskCase{"0.0000000000", 2.675, "2.6750000000"},
        MaskCase{"0.0000000000", 1e12, "1000000000000.0000000000"}, MaskCase{"#,##.##########", 0.5, ".5"},
        MaskCase{"#,##.##########", -1234.565, "-1,234.565"}, MaskCase{"#.##########", 2.675, "2.675"},
        MaskCase{"#,##0.0", 1e12, "1,000,000,000,000.0"}));

// Ties go away from zero, judged on the exact value: 0.125 is a true tie and gives 0.13.
// 1234567890123.125 needs 16 digits, so shortening it to 15 first would lose the digit that makes
// the tie. A carry may add a digit and a separator, as when 999.5 becomes "1,000".
INSTANTIATE_TEST_SUITE_P(Rounding, FormatFloatTest,
                         ::testing::Values(MaskCase{"0.00", 0.125, "0.13"},
                                           MaskCase{"0.00", 1234567890123.125, "1234567890123.13"},
                                           MaskCase{"0.00", -0.125, "-0.13"},
                                           // 0.04499999999999999833: the text "0.045" would wrongly round up.
                                           MaskCase{"0.00", 0.045, "0.04"}, MaskCase{"0.00", -0.005, "-0.01"},
                                           MaskCase{"0", 2.5, "3"}, MaskCase{"0", -2.5, "-3"},
                                           MaskCase{"0.0", 9.96, "10.0"}, MaskCase{"#,##0", 999.5, "1,000"},
                                           MaskCase{"#,##0", 999999.5, "1,000,000"},
                                           // Negative values whose shown digits are all zero carry no sign.
                                           MaskCase{"0.00", -0.001, "0.00"}, MaskCase{"#", -0.4, ""}));

// A 0 forces a digit and a # shows one only when needed, but a # before a later 0 is forced too:
// "0.#0" gives "0.50". Surplus integer digits are kept, so "00" prints 12345 in full. A comma
// groups thousands only before the point. The minus sign goes ahead of a leading literal, and a
// mask without placeholders prints its text alone, without number or sign. The last row ends in
// 680 because that is the double nearest to the literal.
INSTANTIATE_TEST_SUITE_P(Layout, FormatFloatTest,
                         ::testing::Values(MaskCase{"000", 5, "005"}, MaskCase{"00", 12345, "12345"},
                                           MaskCase{".00", 12.346, "12.35"}, MaskCase{"0.#0", 0.5, "0.50"},
                                           MaskCase{"0.00#", 1.5, "1.50"}, MaskCase{"0.00#", 1.2346, "1.235"},
                                           MaskCase{"#,##0", 1234567, "1,234,567"},
                                           MaskCase{"#,0", 1234, "1,234"},
                                           MaskCase{"0.0,0", 1234.5, "1234.50"},
                                           MaskCase{"'¥'#,##0.00", -1234.5, "-¥1,234.50"},
                                           MaskCase{"0.00\"元\"", 2.5, "2.50元"},
                                           MaskCase{"0.00 x", 2.5, "2.50 x"}, MaskCase{"'0#;'0", 7, "0#;7"},
                                           MaskCase{"合计", 5, "合计"}, MaskCase{"合计", -5, "合计"},
                                           MaskCase{"小计", 0, "小计"}, MaskCase{"", 0.1 + 0.2, "0.3"},
                                           MaskCase{"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
                                           // Too large for 18 positional digits: general form.
                                           MaskCase{"0", 1e20, "1E20"},
                                           MaskCase{"0", 123456789012345678.0, "123456789012345680"}));

// The sections serve positive, negative and zero values in that order. The negative section gets
// the number without its sign and must supply its own mark, here the parentheses; when it is
// empty, the first section is used with a minus sign.
INSTANTIATE_TEST_SUITE_P(Sections, FormatFloatTest,
                         ::testing::Values(MaskCase{"0.00;(0.00);'zero'", 3, "3.00"},
                                           MaskCase{"0.00;(0.00);'zero'", -5, "(5.00)"},
                                           MaskCase{"0.00;(0.00);'zero'", 0, "zero"},
                                           // Zero is decided after rounding with the first section.
                                           MaskCase{"0.00;(0.00);'zero'", -0.001, "zero"},
                                           MaskCase{"0.00;;z", -5, "-5.00"}, MaskCase{"0.00;;z", 0, "z"},
                                           MaskCase{"0.00;(0.00)", 0, "0.00"},
                                           MaskCase{"0;-0;zero;ignored", 0, "zero"}, MaskCase{";0", 3, "3"}));

// The integer placeholders set how many digits precede the point: "00.0e+0" turns 1234.5 into
// 12.3e+2. "E+" writes the exponent's sign even when it is positive, "E-" only when it is
// negative. The exponent is padded to four digits at most, however many zeros the mask has, and an
// E without a sign after it is plain text.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FormatFloatTest,
    ::testing::Values(MaskCase{"0.00E+00", 1234.5, "1.23E+03"}, MaskCase{"0.00E+00", 0.000123, "1.23E-04"},
                      MaskCase{"0.00E+00", -1234.5, "-1.23E+03"}, MaskCase{"0.00E+00", 0, "0.00E+00"},
                      MaskCase{"0.###E-0", 1234.5, "1.235E3"}, MaskCase{"0.###E-0", 0.001, "1E-3"},
                      MaskCase{"00.0e+0", 1234.5, "12.3e+2"}, MaskCase{"0.0E+0000000", 5, "5.0E+0000"},
                      MaskCase{"0.0E", 5, "5.0E"}));

}  // namespace
}  // namespace plat::rtl
