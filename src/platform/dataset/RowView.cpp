/*
 * Reads one row's fields from either a plain vector of values or compactly kept rows. The named
 * readers resolve the name first, which throws when it is unknown, then pass the field's kind and
 * value to the shared conversion functions.
 */
#include "platform/dataset/RowView.h"

#include "platform/base/AppException.h"
#include "platform/dataset/CompactRows.h"
#include "platform/dataset/FieldConvert.h"

namespace plat::db {

QVariant RowView::Value(int field) const {
  // m_values is null for a compact row, so this test must come before the vector is touched.
  if (m_compact) return m_compact->Value(m_row, field);
  // In the vector, a position out of range gives an invalid QVariant, not an error.
  return field >= 0 && field < m_values->size() ? (*m_values)[field] : QVariant();
}

bool RowView::IsNull(const QString& name) const {
  const int i = m_fields.Require(name);
  return ValueIsNull(Kind(i), Value(i));
}

QString RowView::AsString(const QString& name) const {
  const int i = m_fields.Require(name);
  return ValueAsString(Kind(i), Value(i));
}

int RowView::AsInteger(const QString& name) const {
  const int i = m_fields.Require(name);
  return ValueAsInteger(Kind(i), Value(i), name);
}

double RowView::AsFloat(const QString& name) const {
  const int i = m_fields.Require(name);
  return ValueAsFloat(Kind(i), Value(i), name);
}

bool RowView::AsBoolean(const QString& name) const {
  const int i = m_fields.Require(name);
  return ValueAsBoolean(Kind(i), Value(i), name);
}

}  // namespace plat::db
