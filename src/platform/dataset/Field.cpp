/*
 * Reads and writes one cell of the table's current row by pairing the table's raw value with the
 * column's present kind. Nothing is cached here: name, kind and value are fetched from the table
 * by column position on each call. Reads pass the raw value from Current through a ValueAs
 * function; writes convert first and hand the result to Store, so a conversion that throws never
 * reaches WriteValue.
 */
#include "platform/dataset/Field.h"

#include "platform/dataset/FieldConvert.h"
#include "platform/dataset/MemTable.h"

namespace plat::db {

QString Field::FieldName() const { return m_table->DefAt(m_index).name; }
FieldKind Field::DataType() const { return m_table->DefAt(m_index).kind; }
QVariant Field::Current() const { return m_table->CurrentValue(m_index); }
void Field::Store(const QVariant& value) { m_table->WriteValue(m_index, value); }

bool Field::IsNull() const { return ValueIsNull(DataType(), Current()); }
// Empty text in a column of another kind than String counts as NULL, so such a cell comes back as
// an invalid QVariant, not as the text.
QVariant Field::Value() const { return IsNull() ? QVariant() : Current(); }
QString Field::AsString() const { return ValueAsString(DataType(), Current()); }
int Field::AsInteger() const { return ValueAsInteger(DataType(), Current(), FieldName()); }
qint64 Field::AsLargeInt() const { return ValueAsLargeInt(DataType(), Current(), FieldName()); }
double Field::AsFloat() const { return ValueAsFloat(DataType(), Current(), FieldName()); }
bool Field::AsBoolean() const { return ValueAsBoolean(DataType(), Current(), FieldName()); }
QDateTime Field::AsDateTime() const { return ValueAsDateTime(DataType(), Current(), FieldName()); }

void Field::SetAsString(const QString& text) { Store(ValueFromString(DataType(), text, FieldName())); }
void Field::SetAsInteger(int value) { Store(ValueFromLargeInt(DataType(), value, FieldName())); }
void Field::SetAsLargeInt(qint64 value) { Store(ValueFromLargeInt(DataType(), value, FieldName())); }
void Field::SetAsFloat(double value) { Store(ValueFromFloat(DataType(), value, FieldName())); }
void Field::SetAsBoolean(bool value) { Store(ValueFromBoolean(DataType(), value, FieldName())); }
void Field::SetAsDateTime(const QDateTime& value) {
  Store(ValueFromDateTime(DataType(), value, FieldName()));
}
void Field::SetValue(const QVariant& value) { Store(CoerceValue(DataType(), value, FieldName())); }
void Field::Clear() { Store(QVariant()); }

}  // namespace plat::db
