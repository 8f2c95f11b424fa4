// The conversions must give the same texts whatever locale the user runs
// under. Two locales matter: Qt's default QLocale, and the C library locale
// that Qt switches to the user's settings when the application starts.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/rtl/Delphi.h"
#include "support/MissingTool.h"

namespace plat::rtl {
namespace {

// A representative of every family of conversions, checked under a foreign locale.
void ExpectFixedFormats() {
  EXPECT_EQ(FloatToStr(-1234.5), "-1234.5");
  EXPECT_EQ(FloatToStr(0.00001), "1E-5");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.125), "1,234,567.13");
  EXPECT_EQ(FormatFloat("0.00E+00", 1234.5), "1.23E+03");
  EXPECT_EQ(FormatVersion(26.1), "26.1");
  EXPECT_EQ(StrToFloat(" 1.5 "), 1.5);
  double out = 0;
  EXPECT_FALSE(TryStrToFloat("1,5", out));
  EXPECT_EQ(DelphiStrToInt(" -42"), -42);
  const QDateTime at(QDate(2024, 3, 5), QTime(21, 5, 7));
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss", at), "2024-03-05 21:05:07");
  EXPECT_EQ(FormatDateTime("mmm ddd", at), "Mar Tue");
  EXPECT_EQ(StrToDateTime("2024-03-05 21:05:07"), at);
}

TEST(LocaleIndependenceTest, GermanQtDefaultLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ExpectFixedFormats();
  QLocale::setDefault(QLocale::c());
}

// A C locale whose decimal separator is ",", if the machine has one installed
// (the project setup generates de_DE.UTF-8).
const char* FindCommaLocale() {
  for (const char* name :
       {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) return name;
  }
  return nullptr;
}

TEST(LocaleIndependenceTest, CommaDecimalCLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* name = FindCommaLocale();
  if (!name) {
    std::setlocale(LC_ALL, saved.c_str());
    SKIP_OR_FAIL_MISSING_TOOL() << "no locale with a comma decimal separator is installed";
  }
  ExpectFixedFormats();
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace plat::rtl
