// Which number formats show dates, and the text of a date serial in both date systems.
#include <gtest/gtest.h>

#include "SheetFiles.h"
#include "platform/sheet/CellNumberFormat.h"

namespace sheettest {
namespace {

using plat::sheet::IsDateFormat;
using plat::sheet::SerialText;

TEST(CellNumberFormat, TellsDateFormatsFromNumberFormats) {
  struct Case {
    int id;
    const char* code;
    bool date;
  };
  const Case cases[] = {
      {0, "", false},
      {2, "", false},
      {14, "", true},
      {22, "", true},
      {31, "", true},
      {46, "", true},
      {49, "", false},
      {57, "", true},
      {164, "yyyy\\-mm\\-dd", true},
      {164, "0.00\"m\"", false},                       // the letter sits in a quoted literal
      {164, "[Red]0.00", false},                       // and here in a colour
      {164, "[$-804]yyyy\"年\"m\"月\"d\"日\"", true},  // locale tag before a Chinese date
      {164, "#,##0.00_m", false},                      // padding character
      {164, "h:mm AM/PM", true},
      {164, "General", false},
      {164, "0.00E+00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " id " + std::to_string(c.id));
    EXPECT_EQ(IsDateFormat(c.id, QString::fromUtf8(c.code)), c.date);
  }
}

TEST(CellNumberFormat, WritesSerialsAsTheDaysExcelShows) {
  struct Case {
    double serial;
    bool date1904;
    const char* text;
  };
  const Case cases[] = {
      {1, false, "1900-01-01"},
      {59, false, "1900-02-28"},
      {60, false, "1900-02-28"},  // the leap day 1900 never had
      {61, false, "1900-03-01"},
      {45356, false, "2024-03-05"},
      {45356.5, false, "2024-03-05 12:00:00"},
      {45356.99999999, false, "2024-03-06"},  // rounds up to the next midnight
      {0.75, false, "18:00:00"},
      {0, true, "1904-01-01"},
      {43894, true, "2024-03-05"},
      {-3, false, "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(SerialText(c.serial, c.date1904), QString::fromUtf8(c.text));
  }
}

}  // namespace
}  // namespace sheettest
