// The caption and the status-bar texts, above all the date panel with its lunar
// date: every telling year of the lunar table and the dates around its edges.
#include <gtest/gtest.h>

#include <QDate>

#include "core/Globals.h"
#include "platform/cn/LunarCalendar.h"
#include "shell/StatusTexts.h"

namespace {

using namespace shell;

struct DateCase {
  QDate date;
  const char* expected;  // the panel text after "今天是：yyyy-mm-dd "
};

TEST(StatusTextsTest, DatePanelCarriesWeekdayAndLunarDate) {
  const DateCase cases[] = {
      {{2026, 2, 17}, "星期二 丙午年(马) 正月初一"},
      {{2026, 2, 16}, "星期一 乙巳年(蛇) 腊月廿九"},
      {{2026, 1, 15}, "星期四 乙巳年(蛇) 冬月廿七"},
      {{2026, 2, 15}, "星期天 乙巳年(蛇) 腊月廿八"},
      // 2025 has a leap sixth month.
      {{2025, 6, 25}, "星期三 乙巳年(蛇) 六月初一"},
      {{2025, 7, 24}, "星期四 乙巳年(蛇) 六月三十"},
      {{2025, 7, 25}, "星期五 乙巳年(蛇) 闰六月初一"},
      {{2025, 8, 22}, "星期五 乙巳年(蛇) 闰六月廿九"},
      {{2025, 8, 23}, "星期六 乙巳年(蛇) 七月初一"},
      // The lunar year changes at the Spring Festival, not on 1 January.
      {{2025, 1, 28}, "星期二 甲辰年(龙) 腊月廿九"},
      {{2025, 1, 29}, "星期三 乙巳年(蛇) 正月初一"},
      {{1984, 2, 2}, "星期四 甲子年(鼠) 正月初一"},
      {{1984, 11, 23}, "星期五 甲子年(鼠) 闰十月初一"},
      {{2000, 1, 1}, "星期六 己卯年(兔) 冬月廿五"},
      {{1901, 2, 19}, "星期二 辛丑年(牛) 正月初一"},
      {{2099, 1, 20}, "星期二 戊午年(马) 腊月三十"},
      {{2099, 1, 21}, "星期三 己未年(羊) 正月初一"},
      {{2099, 3, 22}, "星期天 己未年(羊) 闰二月初一"},
      {{2099, 12, 31}, "星期四 己未年(羊) 冬月二十"},
  };
  for (const DateCase& c : cases) {
    const QString prefix = QStringLiteral("今天是：") + c.date.toString(QStringLiteral("yyyy-MM-dd")) + ' ';
    EXPECT_EQ(TodayPanelText(c.date), prefix + QString::fromUtf8(c.expected)) << c.expected;
  }
}

TEST(StatusTextsTest, DatesOutsideTheLunarTableKeepDateAndWeekdayOnly) {
  EXPECT_EQ(TodayPanelText(QDate(1901, 2, 18)), QStringLiteral("今天是：1901-02-18 星期一 "));
  EXPECT_EQ(TodayPanelText(QDate(2100, 1, 1)), QStringLiteral("今天是：2100-01-01 星期五 "));
}

// 2025 follows the published calendar: its third month has 30 days and its fourth 29.
TEST(StatusTextsTest, TellingYearsHaveTheirWords) {
  const std::pair<int, quint32> rows[] = {
      {1901, 0x04AE53}, {1984, 0xAB25C2}, {2025, 0x6A573D}, {2026, 0x0A4E51}, {2099, 0x2D92B5}};
  for (const auto& [year, word] : rows) EXPECT_EQ(plat::LunarYearTable[year - 1901], word) << year;
}

TEST(StatusTextsTest, CaptionAndOperatorPanel) {
  EXPECT_EQ(MainCaption(QString()), core::ProductName + QStringLiteral("26.1"));
  EXPECT_EQ(MainCaption(QStringLiteral(" ")), QStringLiteral(" "));
  EXPECT_EQ(MainCaption(QStringLiteral("我的出纳")), QStringLiteral("我的出纳"));
  EXPECT_EQ(OperatorPanelText("张三", "管理员权限"), QStringLiteral("张三[管理员权限]"));
  EXPECT_EQ(OperatorPanelText("李四", "其他权限"), QStringLiteral("李四[其他权限]"));
  EXPECT_EQ(DataFolderPanelText("/data/x"), QStringLiteral("数据目录：/data/x"));
  EXPECT_EQ(WebsitePanelText(core::WebsiteUrl), QStringLiteral("官方网站：") + core::WebsiteUrl);
}

}  // namespace
