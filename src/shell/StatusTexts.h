#pragma once
// The texts of the main window's caption and status bar. Widget-free.
#include <QDate>
#include <QString>

namespace shell {

// The custom caption when it is not empty, else the product name followed
// directly by the version ("…26.1").
QString MainCaption(const QString& customSoftName);
// "数据目录：" + the data folder (the panel opens it).
QString DataFolderPanelText(const QString& appBaseDir);
// "今天是：2026-02-17 星期二 丙午年(马) 正月初一". A date the lunar table does not
// cover keeps the date and weekday with their trailing blank and nothing after.
QString TodayPanelText(const QDate& date);
// name + "[" + right level + "]".
QString OperatorPanelText(const QString& staffName, const QString& rightLevel);
// "官方网站：" + address.
QString WebsitePanelText(const QString& websiteUrl);

// "星期天" for Sunday, "星期一" ... "星期六".
QString WeekdayName(const QDate& date);

}  // namespace shell
