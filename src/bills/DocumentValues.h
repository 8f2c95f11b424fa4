#pragma once
// Reading a loaded document row (bill or invoice) and writing the values of a
// save request as ready SQL text: texts quoted with their quotes doubled,
// dates 'yyyy-mm-dd', amounts in general notation without quotes. The column
// lists keep the columns and their values side by side.
#include <QDate>
#include <QString>
#include <QStringList>

namespace plat::db {
class MemTable;
}

namespace bills {

// A column of the current row; a missing or null column reads as empty / 0.
QString RowText(plat::db::MemTable& table, const char* name);
int RowInt(plat::db::MemTable& table, const char* name);
double RowFloat(plat::db::MemTable& table, const char* name);
// The date of a stored date text ("yyyy-mm-dd", with or without a time).
QDate StoredDate(const QString& stored);

QString SqlTextValue(const QString& text);
QString SqlDateValue(const QDate& date);
QString SqlAmountValue(double amount);
// The program's text form of a date, as stored: "yyyy-mm-dd".
QString DateText(const QDate& date);

class ColumnValueLists {
 public:
  void Add(const QString& column, const QString& value);
  // A text column, sent only when the text is not empty.
  void AddText(const QString& column, const QString& text);
  // The capital-money text and the fourteen digit columns of an amount.
  void AddCapitalAndDigits(double amount);
  // For a SET list: a text column, or a date column against its stored text
  // form, sent only when the value differs from the loaded one. A text
  // cleared is sent as null, as AddText leaves an empty text out.
  void AddTextIfChanged(const QString& column, const QString& now, const QString& before);
  void AddDateIfChanged(const QString& column, const QDate& now, const QString& storedBefore);
  QString Fields() const { return m_fields.join(QLatin1Char(',')); }
  QString Values() const { return m_values.join(QLatin1Char(',')); }
  // "column=value" pairs joined by ",".
  QString Pairs() const;

 private:
  QStringList m_fields;
  QStringList m_values;
};

}  // namespace bills
