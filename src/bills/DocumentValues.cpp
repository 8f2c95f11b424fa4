/*
 * Reads columns of a loaded row and turns values into SQL text, which ColumnValueLists gathers for
 * an insert (Fields and Values) or an update (Pairs). Add appends to both lists at once, which
 * keeps each column at the same index as its value. It takes the value as finished SQL, so a text
 * must go through SqlTextValue first.
 */
#include "bills/DocumentValues.h"

#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"
#include "records/AmountDigits.h"
#include "records/CapitalAmount.h"

namespace bills {

QString RowText(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(name));
  return field == nullptr || field->IsNull() ? QString() : field->AsString();
}

int RowInt(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(name));
  return field == nullptr || field->IsNull() ? 0 : field->AsInteger();
}

double RowFloat(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(name));
  return field == nullptr || field->IsNull() ? 0 : field->AsFloat();
}

QDate StoredDate(const QString& stored) {
  // Ten characters drop a time part: "2024-03-05 10:20:00" reads as 2024-03-05. A text of another
  // form gives an invalid date.
  return QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
}

QString SqlTextValue(const QString& text) {
  return QLatin1Char('\'') + plat::db::QuoteSqlText(text) + QLatin1Char('\'');
}

QString SqlDateValue(const QDate& date) { return QLatin1Char('\'') + DateText(date) + QLatin1Char('\''); }

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written 0.3. Large amounts get an
// exponent, 1e15 becoming 1E+15.
QString SqlAmountValue(double amount) { return QString::number(amount, 'g', 15).toUpper(); }

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

void ColumnValueLists::Add(const QString& column, const QString& value) {
  m_fields << column;
  m_values << value;
}

void ColumnValueLists::AddText(const QString& column, const QString& text) {
  if (!text.isEmpty()) Add(column, SqlTextValue(text));
}

void ColumnValueLists::AddCapitalAndDigits(double amount) {
  Add(QStringLiteral("cnamt"), SqlTextValue(records::FormatCapitalAmount(amount)));
  const QStringList& digits = records::AmountDigitColumns();
  // The index k picks both the column and its digit, so AmountDigitColumns and AmountDigitAt must
  // agree on the order.
  for (int k = 0; k < digits.size(); ++k) Add(digits[k], SqlTextValue(records::AmountDigitAt(k, amount)));
}

void ColumnValueLists::AddTextIfChanged(const QString& column, const QString& now, const QString& before) {
  // A cleared text is stored as a new document's save stores it: as nothing.
  if (now != before) Add(column, now.isEmpty() ? QStringLiteral("null") : SqlTextValue(now));
}

void ColumnValueLists::AddDateIfChanged(const QString& column, const QDate& now,
                                        const QString& storedBefore) {
  // Compared as texts, so storedBefore has to be in DateText's form to count as unchanged.
  if (DateText(now) != storedBefore) Add(column, SqlDateValue(now));
}

QString ColumnValueLists::Pairs() const {
  QStringList pairs;
  // Gives for example billdate='2024-03-05',companyid=7; with nothing added the result is empty,
  // which callers take as nothing changed.
  for (int i = 0; i < m_fields.size(); ++i) pairs << m_fields[i] + QLatin1Char('=') + m_values[i];
  return pairs.join(QLatin1Char(','));
}

}  // namespace bills
