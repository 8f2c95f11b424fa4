#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/dataset/FieldKind.h"

namespace plat::db {

class MemTable;

// One column of a MemTable, read and written on the table's current row.
// A Field object lives as long as its table; after a structure change it
// stands for the column at the same position (or throws when there is none).
// Reads and writes follow the conversion rules of FieldConvert.h.
class Field {
 public:
  Field(MemTable* table, int index) : m_table(table), m_index(index) {}
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  int Index() const { return m_index; }
  QString FieldName() const;
  FieldKind DataType() const;
  bool IsNull() const;

  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  QDateTime AsDateTime() const;
  QVariant Value() const;  // the stored value, NULL = invalid QVariant

  // Writes need the table in edit or insert state (DbError otherwise).
  void SetAsString(const QString& text);
  void SetAsInteger(int value);
  void SetAsLargeInt(qint64 value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(const QDateTime& value);
  void SetValue(const QVariant& value);
  void Clear();

 private:
  friend class MemTable;
  QVariant Current() const;
  void Store(const QVariant& value);

  MemTable* m_table;
  int m_index;
};

}  // namespace plat::db
