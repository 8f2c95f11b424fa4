#pragma once
// The checks a row of the system settings passes when it is posted in the
// settings dialog:
//  - an on/off setting (remark exactly "1---是   0---否") keeps "0" or "1";
//    any other value becomes "1";
//  - a numeric setting (page size, decimals, font sizes) refuses the post
//    when its value is no whole number in the setting's range: the post
//    throws an AppException whose text names the setting and the range, and
//    the row keeps its old value;
//  - a numbering rule gets a valid method ("自定义" otherwise) and a valid
//    start number ("0001" otherwise), and its example code is worked out
//    with the given day.
#include <QDate>
#include <QString>
#include <QStringList>

namespace plat::db {
class MemTable;
}

namespace tools {

inline const QString kOnOffRemark = QStringLiteral("1---是   0---否");
inline const QStringList kCodeTypes = {QStringLiteral("年"),     QStringLiteral("年月"),
                                       QStringLiteral("月年"),   QStringLiteral("年月日"),
                                       QStringLiteral("月日年"), QStringLiteral("自定义")};
inline const QStringList kSeparators = {QString(), QStringLiteral("-"), QStringLiteral(".")};
inline const QStringList kStartNumbers = {
    QStringLiteral("01"),     QStringLiteral("001"),     QStringLiteral("0001"),    QStringLiteral("00001"),
    QStringLiteral("000001"), QStringLiteral("0000001"), QStringLiteral("00000001")};

// The example code of a rule: mark + separator [+ date part + separator] +
// start number. The date part names the day's fields in the order of the
// method (four-digit year), joined by the separator when dateSeparator is on.
QString NumberingExample(const QString& billmark, const QString& codetype, const QString& separator,
                         const QString& startno, bool dateSeparator, const QDate& day);

// The whole-number range of a numeric setting; false for every other key.
struct SettingRange {
  int min = 0;
  int max = 0;
};
bool NumericSettingRange(const QString& cfgkey, SettingRange& range);

// Before-post checks; the table is in edit state on the row being posted.
void CheckSettingRow(plat::db::MemTable& row);
void CheckNumberingRow(plat::db::MemTable& row, const QDate& today);

}  // namespace tools
