/*
 * Checks and corrects a settings row or a numbering rule before it is posted. A numeric setting
 * out of range stops the post with an exception, while on/off values and numbering choices are
 * silently replaced by a valid one. The example code of a numbering rule is rebuilt from the
 * corrected fields.
 */
#include "tools/SettingsRowChecks.h"

#include <QRegularExpression>

#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"

namespace tools {

// The key must match exactly, including case. `range` is left untouched when the result is false.
bool NumericSettingRange(const QString& cfgkey, SettingRange& range) {
  struct Entry {
    const char* key;
    SettingRange range;
  };
  // Decimals above 4 select the free format of up to four decimals. Amounts are
  // kept to the cent, so their places stop at two: a third would only show a 0.
  static const Entry entries[] = {
      {"pagesize", {1, 1000}},
      {"point_qty", {0, 9}},
      {"point_price", {0, 9}},
      {"point_amt", {0, 2}},
      {"desk_grid_title_fontsize", {6, 36}},
      {"desk_grid_data_fontsize", {6, 36}},
  };
  for (const Entry& entry : entries) {
    if (cfgkey == QLatin1String(entry.key)) {
      range = entry.range;
      return true;
    }
  }
  return false;
}

// With mark "XS", method "年月日", separator "-", start "0001" and 5 March 2024 the result is
// "XS-2024-03-05-0001" when dateSeparator is on and "XS-20240305-0001" when it is off. A method
// outside the first five adds no date: "XS-0001".
QString NumberingExample(const QString& billmark, const QString& codetype, const QString& separator,
                         const QString& startno, bool dateSeparator, const QDate& day) {
  const QString year = day.toString(QStringLiteral("yyyy"));
  const QString month = day.toString(QStringLiteral("MM"));
  const QString dayText = day.toString(QStringLiteral("dd"));
  // Fields by method, in the order the method names them.
  QStringList parts;
  if (codetype == kCodeTypes[0]) {
    parts = {year};
  } else if (codetype == kCodeTypes[1]) {
    parts = {year, month};
  } else if (codetype == kCodeTypes[2]) {
    parts = {month, year};
  } else if (codetype == kCodeTypes[3]) {
    parts = {year, month, dayText};
  } else if (codetype == kCodeTypes[4]) {
    parts = {month, dayText, year};
  }
  const QString datePart = parts.join(dateSeparator ? separator : QString());
  // Without a date part only one separator is written, not two in a row.
  if (datePart.isEmpty()) return billmark + separator + startno;
  return billmark + separator + datePart + separator + startno;
}

void CheckSettingRow(plat::db::MemTable& row) {
  const plat::db::Field* key = row.FindField(QStringLiteral("cfgkey"));
  SettingRange range;
  // A row with no cfgkey field, or with a key outside the table, falls through to the on/off
  // check.
  if (key != nullptr && NumericSettingRange(key->AsString(), range)) {
    const QString text = row.FieldByName(QStringLiteral("cfgvalues")).AsString();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    bool ok = false;
    // Nine digits at most always fit an int, so the conversion cannot overflow. Empty text, signs
    // and decimal points fail the pattern and leave `ok` false, which keeps them apart from a real
    // 0. Leading zeros pass: "007" counts as 7, and the stored text stays as typed.
    const int number = digits.match(text).hasMatch() ? text.toInt(&ok) : 0;
    if (!ok || number < range.min || number > range.max) {
      const plat::db::Field* name = row.FindField(QStringLiteral("name"));
      throw plat::AppException(QStringLiteral("【%1】必须是%2到%3之间的整数，请重新输入！")
                                   .arg(name != nullptr ? name->AsString() : key->AsString())
                                   .arg(range.min)
                                   .arg(range.max));
    }
    return;
  }
  // The remark alone marks an on/off setting; a text that differs by a single space leaves the
  // value unchecked.
  if (row.FieldByName(QStringLiteral("remark")).AsString() != kOnOffRemark) return;
  plat::db::Field& value = row.FieldByName(QStringLiteral("cfgvalues"));
  const QString text = value.AsString();
  if (text == QLatin1String("0") || text == QLatin1String("1")) return;
  value.SetAsString(QStringLiteral("1"));
}

void CheckNumberingRow(plat::db::MemTable& row, const QDate& today) {
  plat::db::Field& codetype = row.FieldByName(QStringLiteral("codetype"));
  // Method and start number are corrected before the example is built, so the example shows the
  // values that will be posted.
  if (!kCodeTypes.contains(codetype.AsString())) codetype.SetAsString(QStringLiteral("自定义"));
  plat::db::Field& startno = row.FieldByName(QStringLiteral("startno"));
  if (!kStartNumbers.contains(startno.AsString())) startno.SetAsString(QStringLiteral("0001"));
  const plat::db::Field& dateSeparator = row.FieldByName(QStringLiteral("dateseparator"));
  // A null switch counts as off.
  const bool joined = !dateSeparator.IsNull() && dateSeparator.AsInteger() != 0;
  row.FieldByName(QStringLiteral("example"))
      .SetAsString(NumberingExample(
          row.FieldByName(QStringLiteral("billmark")).AsString(), codetype.AsString(),
          row.FieldByName(QStringLiteral("separator")).AsString(), startno.AsString(), joined, today));
}

}  // namespace tools
