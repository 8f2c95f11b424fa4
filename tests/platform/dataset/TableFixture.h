#pragma once
// Small tables for the dataset tests.
#include <QDate>
#include <QVariant>
#include <QVector>
#include <memory>

#include "platform/dataset/MemTable.h"

namespace dstest {

using Row = QVector<QVariant>;

// Fields id (Integer), name (String), amt (Float), day (Date); loaded and open.
inline std::unique_ptr<plat::db::MemTable> MakeTable(const QVector<Row>& rows) {
  using plat::db::FieldKind;
  auto table = std::make_unique<plat::db::MemTable>();
  table->SetStructure({{"id", FieldKind::Integer},
                       {"name", FieldKind::String},
                       {"amt", FieldKind::Float},
                       {"day", FieldKind::Date}});
  for (Row row : rows) table->AppendLoadedRow(std::move(row));
  table->OpenLoaded();
  return table;
}

// Three rows: (1,"a",1.5,2024-01-01) (2,"b",0,NULL) (3,"c",NULL,2024-01-03).
inline std::unique_ptr<plat::db::MemTable> ThreeRows() {
  return MakeTable(
      {{1, "a", 1.5, QDate(2024, 1, 1)}, {2, "b", 0.0, QVariant()}, {3, "c", QVariant(), QDate(2024, 1, 3)}});
}

// The ids of the view in order, read without moving the cursor.
inline QVector<int> Ids(const plat::db::MemTable& table) {
  QVector<int> ids;
  for (int r = 0; r < table.RecordCount(); ++r) ids << table.Value(r, 0).toInt();
  return ids;
}

}  // namespace dstest
