/*
 * Keeps column names and SQL literals in two parallel lists and joins them on demand into insert
 * or update fragments.
 */
#include "records/MasterFields.h"

#include "records/SqlLiteral.h"

namespace records {

MasterFields& MasterFields::Add(const QString& column, const QVariant& value) {
  return AddLiteral(column, SqlLiteral(value));
}

// Both lists grow only here, so index i pairs a column with its literal, as SetList relies on.
MasterFields& MasterFields::AddLiteral(const QString& column, const QString& literal) {
  m_columns << column;
  m_literals << literal;
  return *this;
}

QString MasterFields::FieldList() const { return m_columns.join(QLatin1Char(',')); }

QString MasterFields::ValueList() const { return m_literals.join(QLatin1Char(',')); }

QString MasterFields::SetList() const {
  QStringList pairs;
  for (int i = 0; i < m_columns.size(); ++i) pairs << m_columns[i] + QLatin1Char('=') + m_literals[i];
  return pairs.join(QLatin1Char(','));
}

}  // namespace records
