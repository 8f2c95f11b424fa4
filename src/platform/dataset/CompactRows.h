#pragma once
// Rows as a reader loads them, kept compactly: every cell takes 8 bytes of a
// row-major block (whole numbers, booleans, dates and times as integers,
// doubles as their bits, texts as a reference into their column's texts, where
// a text repeated down the column is held once and other texts as UTF-8), and
// NULL is a bit. A cell becomes a QVariant only when it is read, with the same
// type and value it was given. A value without such a form (a blob, a date and
// time that is not local time) is kept whole in the column's list of values.
//
// Rows are filled in blocks of 1024 in that form; once a block is full (and
// the last one when the filling ends) each of its columns is packed: its cells
// less the column's smallest cell in the block, in as many bytes as the
// largest difference needs (none when every cell is alike), with the NULL and
// "kept whole" bits only where the column has any. A year's ledger then takes
// a few bytes a cell: its ids, dates, flags and repeated texts differ little
// within a block.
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
  struct PackedBlock;
  // A row of a block not packed yet.
  quint64* Row(int row) const;
  quint64* LastRow() const { return Row(m_rows - 1); }
  // The cell's bits and whether it is NULL or kept whole, from either form.
  bool Cell(int row, int column, quint64& bits, bool& whole) const;
  bool Packed(std::size_t block) const;
  void Pack(std::size_t block);
  void Unpack(std::size_t block);
  void SetCell(int column, quint64 bits, bool whole);
  QVariant Decode(FieldKind kind, quint64 bits) const;
  bool Encode(FieldKind kind, const QVariant& value, quint64& bits) const;

  QVector<FieldDef> m_fields;
  int m_rows = 0;
  int m_maskWords = 0;                                 // words of NULL bits and of "kept whole" bits, each
  int m_stride = 0;                                    // words per row: both masks, then the cells
  std::vector<quint64> m_emptyRow;                     // a row of NULLs
  std::vector<std::unique_ptr<quint64[]>> m_blocks;    // 1024 rows each; the first one grows to that
  std::vector<std::unique_ptr<PackedBlock>> m_packed;  // per block once packed (its m_blocks entry freed)
  int m_firstCapacity = 0;
  std::vector<std::unique_ptr<TextColumn>> m_texts;  // per column; String columns only
  std::vector<std::vector<QVariant>> m_whole;        // per column: values kept whole
};

}  // namespace plat::db
