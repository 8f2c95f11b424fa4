/*
 * Builds the caption and status-bar strings from values the caller passes in; only the default
 * caption and the lunar date come from elsewhere.
 */
#include "shell/StatusTexts.h"

#include "core/Globals.h"
#include "platform/cn/LunarCalendar.h"

namespace shell {

QString MainCaption(const QString& customSoftName) {
  return customSoftName.isEmpty() ? core::ApplicationTitle() : customSoftName;
}

QString DataFolderPanelText(const QString& appBaseDir) { return QStringLiteral("数据目录：") + appBaseDir; }

QString WeekdayName(const QDate& date) {
  static const char16_t* const kNames[] = {u"星期天", u"星期一", u"星期二", u"星期三",
                                           u"星期四", u"星期五", u"星期六"};
  // Qt counts Monday as 1 to Sunday as 7, so the remainder moves Sunday to index 0: 7 % 7 = 0,
  // while a Tuesday stays 2.
  return QString::fromUtf16(kNames[date.dayOfWeek() % 7]);
}

QString TodayPanelText(const QDate& date) {
  QString text = QStringLiteral("今天是：") + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                 WeekdayName(date) + QLatin1Char(' ');
  try {
    // The append happens only once the whole lunar text exists, so a throw leaves no half-written
    // date.
    text += plat::LunarDateText(plat::ConvertToLunar(date.year(), date.month(), date.day()));
  } catch (const std::exception&) {
    // Outside the lunar table: the date and weekday alone.
  }
  return text;
}

QString OperatorPanelText(const QString& staffName, const QString& rightLevel) {
  return staffName + QLatin1Char('[') + rightLevel + QLatin1Char(']');
}

QString WebsitePanelText(const QString& websiteUrl) { return QStringLiteral("官方网站：") + websiteUrl; }

}  // namespace shell
