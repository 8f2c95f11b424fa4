#pragma once
// Rows as a reader loads them, kept compactly: every cell takes 8 bytes of a
// row-major block (whole numbers, booleans, dates and times as integers,
// doubles as their bits, texts as a reference into their column's texts, where
// a text repeated down the column is held once and other texts as UTF-8), and
// NULL is a bit. A cell becomes a QVariant only when it is read, with the same
// type and value it was given. A value without such a form (a blob, a date and
// time that is not local time) is kept whole in the column's list of values.
//
// One writer fills the rows (AppendRow and the setters on the last row), then
// they are read only; a MemTable shares them with its copies and keeps edited
// rows in full form beside them.
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

#include "platform/dataset/FieldKind.h"

namespace plat::db {

class CompactRows {
 public:
  explicit CompactRows(const QVector<FieldDef>& fields);
  ~CompactRows();
  CompactRows(const CompactRows&) = delete;
  CompactRows& operator=(const CompactRows&) = delete;

  const QVector<FieldDef>& Fields() const { return m_fields; }
  int ColumnCount() const { return int(m_fields.size()); }
  int RowCount() const { return m_rows; }
  // The cell as a value of its column's kind; NULL is an invalid QVariant.
  QVariant Value(int row, int column) const;
  bool IsNull(int row, int column) const;

  // ---- filling --------------------------------------------------------------
  // Appends a row of NULLs; the setters fill cells of the last row.
  void AppendRow();
  // A whole number of an Integer (int range), Int64 or Boolean (0/1) column.
  void SetInteger(int column, qint64 value);
  void SetFloat(int column, double value);
  // A text of a String column; a text the column had before is shared.
  void SetText(int column, const char* utf8, int length);
  // Any value: one of the kind's own type takes its compact form, others are
  // kept whole; an invalid QVariant leaves the cell NULL.
  void SetValue(int column, const QVariant& value);
  // Changes a column's kind while filling. Whole numbers read so far become
  // doubles when an Integer or Int64 column becomes Float; other cells must
  // already fit the new kind (NULLs, or Integer values in an Int64 column).
  void SetKind(int column, FieldKind kind);
  // Ends the filling: drops what only the filling needs.
  void FinishFilling();

 private:
  struct TextColumn;
  quint64* Row(int row) const;
  quint64* LastRow() const { return Row(m_rows - 1); }
  void SetCell(int column, quint64 bits, bool whole);
  QVariant Decode(FieldKind kind, quint64 bits) const;
  bool Encode(FieldKind kind, const QVariant& value, quint64& bits) const;

  QVector<FieldDef> m_fields;
  int m_rows = 0;
  int m_maskWords = 0;                               // words of NULL bits and of "kept whole" bits, each
  int m_stride = 0;                                  // words per row: both masks, then the cells
  std::vector<quint64> m_emptyRow;                   // a row of NULLs
  std::vector<std::unique_ptr<quint64[]>> m_blocks;  // 1024 rows each; the first one grows to that
  int m_firstCapacity = 0;
  std::vector<std::unique_ptr<TextColumn>> m_texts;  // per column; String columns only
  std::vector<std::vector<QVariant>> m_whole;        // per column: values kept whole
};

}  // namespace plat::db
