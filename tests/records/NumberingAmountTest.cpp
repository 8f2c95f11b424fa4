// Amounts in capital figures and in one-character digit columns, rounded to
// cents, whatever the process locale.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "records/AmountDigits.h"
#include "records/CapitalAmount.h"
#include "settings/SettingsValues.h"
#include "support/QtPrinters.h"

namespace numberingtest {
namespace {

// Runs the checks once in the C locale and once with a comma as decimal point.
template <class Check>
void InBothLocales(Check check) {
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    // setlocale returns null where the system lacks the German locale. The second round then
    // repeats the checks in the C locale and does not fail.
    const bool german = std::setlocale(LC_ALL, name) != nullptr && std::string(name) != "C";
    // Qt keeps its own default locale beside that of the C library, so both have to be switched.
    QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    if (german) {
      EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    check();
  }
  // Both locales belong to the whole process and would otherwise carry over into later tests.
  std::setlocale(LC_ALL, "C");
  QLocale::setDefault(QLocale::c());
}

TEST(NumberingAmount, CapitalMoneyText) {
  // Halves of a cent round away from zero on the decimal value: 1.005, held in binary as slightly
  // less, still gives 1.01. A missing 角 before 分 is written as 零 (1.05), but not where there is no
  // 元 part (0.05). Inside the number 零 marks a gap, as in 100010000, whereas 100001000 has none
  // because its lowest group of four starts with a digit other than zero. 整 ends an amount without
  // cents.
  const std::vector<std::pair<double, QString>> cases = {
      {0, "零元整"},
      {0.004, "零元整"},
      {-0.004, "零元整"},
      {0.005, "壹分"},
      {-0.005, "负壹分"},
      {0.5, "伍角"},
      {0.05, "伍分"},
      {0.55, "伍角伍分"},
      {0.995, "壹元整"},
      {1.5, "壹元伍角"},
      {1.05, "壹元零伍分"},
      {1.005, "壹元零壹分"},
      {-1.005, "负壹元零壹分"},
      {2.675, "贰元陆角捌分"},
      {5.05, "伍元零伍分"},
      {10, "壹拾元整"},
      {10.05, "壹拾元零伍分"},
      {100.5, "壹佰元伍角"},
      {123.45, "壹佰贰拾叁元肆角伍分"},
      {-12.3, "负壹拾贰元叁角"},
      {1001, "壹仟零壹元整"},
      {1010, "壹仟零壹拾元整"},
      {1680.02, "壹仟陆佰捌拾元零贰分"},
      {1680.32, "壹仟陆佰捌拾元叁角贰分"},
      {10001, "壹万零壹元整"},
      {60000.6, "陆万元陆角"},
      {100000, "壹拾万元整"},
      {101000, "壹拾万壹仟元整"},
      {107000.53, "壹拾万柒仟元伍角叁分"},
      {500000.05, "伍拾万元零伍分"},
      {1000100, "壹佰万零壹佰元整"},
      {10001000, "壹仟万壹仟元整"},
      {100000001, "壹亿零壹元整"},
      {100000100, "壹亿零壹佰元整"},
      {100001000, "壹亿壹仟元整"},
      {100010000, "壹亿零壹万元整"},
      {1000000001, "壹拾亿零壹元整"},
      {20304050607, "贰佰零叁亿零肆佰零伍万零陆佰零柒元整"},
      {1000000000000, "壹万亿元整"},
      {1000000010000, "壹万亿零壹万元整"},
      {1000100000000, "壹万亿零壹亿元整"},
      {10000000000000, "壹拾万亿元整"},
      {10000000000000000, "壹亿亿元整"},
      {90000000000000000, "玖亿亿元整"},
  };
  InBothLocales([&] {
    for (const auto& [amount, text] : cases) EXPECT_EQ(records::FormatCapitalAmount(amount), text) << amount;
  });
  // What cannot be written gives an empty text: not a number, and 1e20, which lies beyond the
  // largest amount listed above, 9e16.
  EXPECT_EQ(records::FormatCapitalAmount(std::nan("")), QString());
  EXPECT_EQ(records::FormatCapitalAmount(1e20), QString());
}

TEST(NumberingAmount, RoundingToCentsHasNoNegativeZero) {
  const std::vector<std::pair<double, double>> cases = {{2.675, 2.68},   {-0.005, -0.01}, {2.345, 2.35},
                                                        {-2.345, -2.35}, {0.004, 0},      {-0.004, 0},
                                                        {-0.0, 0},       {1234.5, 1234.5}};
  for (const auto& [amount, rounded] : cases) {
    const double r = records::RoundToCents(amount);
    EXPECT_EQ(r, rounded) << amount;
    // -0.0 equals 0 in the comparison above, so the sign bit needs a check of its own.
    if (rounded == 0) {
      EXPECT_FALSE(std::signbit(r)) << amount;
    }
  }
}

// Columns f1 ... qy1 of one amount, joined by "|", without the empty ones at the end.
QString Columns(double amount) {
  QStringList cells;
  // Position 0 is the cent column and positions run leftwards, so the joined text reads from the
  // last digit to the first.
  for (int position = 0; position < 14; ++position) cells << records::AmountDigitAt(position, amount);
  QString text = cells.join(QLatin1Char('|'));
  while (text.endsWith(QLatin1Char('|'))) text.chop(1);  // the empty columns on the left
  return text;
}

TEST(NumberingAmount, DigitColumns) {
  struct Case {
    QString unit;
    double amount;
    QString columns;  // f1|j1|y1|s1|b1|q1|w1|sw1|bw1|qw1|yy1|sy1|by1|qy1, up to the last non-empty one
  };
  // 1234.5 fills the columns as 123450 from the right, with the unit straight after the leading
  // digit; a minus stands between digits and unit. RMB takes one column per letter and so reads
  // backwards here. When fourteen columns are too few, the last one takes the rest:
  // 1234567890123.45 has 15 digits, 13 get a column each, and ¥12 shares the last.
  const std::vector<Case> cases = {
      {"¥", 1234.5, "0|5|4|3|2|1|¥"},
      {"¥", 0, "0|0|0|¥"},
      {"¥", -5.5, "0|5|5|-|¥"},
      {"", 12, "0|0|2|1"},
      {"", -12, "0|0|2|1|-"},
      {"RMB", 123.45, "5|4|3|2|1|B|M|R"},
      {"", 2.345, "5|3|2"},
      {"", -2.345, "5|3|2|-"},
      {"", -0.004, "0|0|0"},
      {"", 98765432109.87, "7|8|9|0|1|2|3|4|5|6|7|8|9"},
      {"¥", 98765432109.87, "7|8|9|0|1|2|3|4|5|6|7|8|9|¥"},
      {"¥", 1234567890123.45, "5|4|3|2|1|0|9|8|7|6|5|4|3|¥12"},
  };
  InBothLocales([&] {
    for (const Case& c : cases) {
      // A global setting, so it is written for each case and put back to empty after the loop.
      settings::AmountUnit = c.unit;
      EXPECT_EQ(Columns(c.amount), c.columns) << c.amount;
    }
  });
  settings::AmountUnit = QString();
  // Positions run from 0 to 13; just outside them the answer is an empty text.
  EXPECT_EQ(records::AmountDigitAt(14, 5), QString());
  EXPECT_EQ(records::AmountDigitAt(-1, 5), QString());
  EXPECT_EQ(records::AmountDigitColumns().join(','),
            QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1"));
}

}  // namespace
}  // namespace numberingtest
