/*
 * Checks the small text helpers: trimming, changing case and creating GUID texts. Trimming and
 * case work on narrow ASCII rules, so the rows include characters that Unicode-aware functions
 * would treat differently.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <iomanip>

#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

struct TrimCase {
  const char16_t* text;
  const char16_t* trimmed;
  friend void PrintTo(const TrimCase& c, std::ostream* os) {
    for (const char16_t* p = c.text; *p; ++p) {
      if (*p > 0x20 && *p < 0x7F) {
        *os << static_cast<char>(*p);
      } else {
        *os << "\\u" << std::hex << std::setw(4) << std::setfill('0') << static_cast<int>(*p) << std::dec;
      }
    }
  }
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(QString::fromUtf16(GetParam().text)), QString::fromUtf16(GetParam().trimmed));
}

// Only characters up to U+0020 are removed. QString::trimmed would also strip U+3000 and U+00A0,
// so it cannot stand in for Trim.
INSTANTIATE_TEST_SUITE_P(Table, TrimTest,
                         ::testing::Values(TrimCase{u" \t\r\nabc \x01", u"abc"}, TrimCase{u"a b", u"a b"},
                                           TrimCase{u"\u3000abc\u3000", u"\u3000abc\u3000"},
                                           TrimCase{u"\u00a0x", u"\u00a0x"}, TrimCase{u"   ", u""},
                                           TrimCase{u"", u""}, TrimCase{u"\x21x", u"\x21x"}));

TEST(TrimTest, OneSidedForms) {
  EXPECT_EQ(TrimLeft(" a "), "a ");
  EXPECT_EQ(TrimRight(" a "), " a");
}

TEST(CaseTest, AsciiLettersOnly) {
  EXPECT_EQ(UpperAscii(QString::fromUtf16(u"abz09é中ß")), QString::fromUtf16(u"ABZ09é中ß"));
  EXPECT_EQ(LowerAscii(QString::fromUtf16(u"ABZ09É中")), QString::fromUtf16(u"abz09É中"));
}

TEST(CreateGuidTextTest, ThirtyTwoUpperHexDigits) {
  const QString a = CreateGuidText();
  const QString b = CreateGuidText();
  // The text has neither braces nor hyphens, unlike the default form of QUuid::toString.
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace plat::rtl
