#pragma once
#include <QVariant>
#include <QVector>

#include "platform/dataset/FieldList.h"

namespace plat::db {

class CompactRows;

// Read access to one row of a table, handed to filter predicates.
class RowView {
 public:
  RowView(const FieldList& fields, const QVector<QVariant>& values) : m_fields(fields), m_values(&values) {}
  // A row of compactly kept rows.
  RowView(const FieldList& fields, const CompactRows& rows, int row)
      : m_fields(fields), m_compact(&rows), m_row(row) {}

  int FieldCount() const { return m_fields.Count(); }
  int FieldIndex(const QString& name) const { return m_fields.IndexOf(name); }
  FieldKind Kind(int field) const { return m_fields.At(field).kind; }
  QVariant Value(int field) const;

  // By name (DbError when unknown); conversions as Field's.
  QVariant Value(const QString& name) const { return Value(m_fields.Require(name)); }
  bool IsNull(const QString& name) const;
  QString AsString(const QString& name) const;
  int AsInteger(const QString& name) const;
  double AsFloat(const QString& name) const;
  bool AsBoolean(const QString& name) const;

 private:
  const FieldList& m_fields;
  const QVector<QVariant>* m_values = nullptr;
  const CompactRows* m_compact = nullptr;
  int m_row = -1;
};

}  // namespace plat::db
