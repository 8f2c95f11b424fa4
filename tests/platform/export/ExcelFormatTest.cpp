// Display masks of the grid translated to spreadsheet format codes.
#include <gtest/gtest.h>

#include "platform/export/ExcelFormat.h"
#include "support/QtPrinters.h"

using plat::exporter::ExcelFormat;

TEST(ExcelFormat, NumberMasks) {
  struct Case {
    const char* mask;
    const char* code;
  } cases[] = {
      {"", ""},
      {"0.00", "0.00"},
      {"#,##0.00", "#,##0.00"},
      {"0,", "#,0"},  // a lone ',' groups; in Excel it would divide by 1000
      {"#,##0.00元", "#,##0.00\"元\""},
      {"0%", "0\"%\""},  // literal: no scaling by 100
      {"0.00E+00", "0.00E+00"},
      {"#.####", "#.####;\"-\"#.####;\"\""},  // zero prints nothing, as in the grid
      {"#,##.####", "#,##.####;\"-\"#,##.####;\"\""},
      {"#,##0.00;(#,##0.00)", "#,##0.00;\"(\"#,##0.00\")\""},
      {"0.00;;'零'", "0.00;\"-\"0.00;\"零\""},  // an empty section stands for the first
      {"'¥'0.00", "\"¥\"0.00"},
      {"合计", "\"合计\";\"合计\";\"合计\""},  // no digit: the text for every value
      {"0.00 \"a\"\"b\"", "0.00\" ab\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExcelFormat::FromNumberMask(QString::fromUtf8(c.mask)), QString::fromUtf8(c.code)) << c.mask;
}

TEST(ExcelFormat, DateMasks) {
  struct Case {
    const char* mask;
    const char* code;
  } cases[] = {
      {"yyyy-mm-dd", "yyyy-mm-dd"},
      {"yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd hh:mm:ss"},
      {"YYYYMMDDHHMMSS", "yyyymmddhhmmss"},  // the "MM" after the hour is minutes in both
      {"yyyy/m/d", "yyyy-m-d"},
      {"hh:nn:ss.zzz", "hh:mm:ss.000"},
      {"yyyy'年'mm'月'", "yyyy\"年\"mm\"月\""},
      {"#,##0.00", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExcelFormat::FromDateMask(QString::fromUtf8(c.mask)), QString::fromUtf8(c.code)) << c.mask;
}
