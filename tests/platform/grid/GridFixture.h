/*
 * Builds in-memory tables that are already open and filled, so a grid test can attach one
 * directly. MakeBills fixes the bill fields and leaves the rest to MakeTable.
 */
#pragma once
// Small memory tables for the grid tests.
#include <QVariant>
#include <QVector>
#include <memory>

#include "platform/dataset/MemTable.h"

namespace gridtest {

inline std::unique_ptr<plat::db::MemTable> MakeTable(const QVector<plat::db::FieldDef>& fields,
                                                     const QVector<QVector<QVariant>>& rows) {
  auto table = std::make_unique<plat::db::MemTable>();
  table->SetStructure(fields);
  // Values are matched to fields by position, so a row must follow the field order. The loop
  // copies each row because the append takes it by move.
  for (QVector<QVariant> row : rows) table->AppendLoadedRow(std::move(row));
  table->OpenLoaded();
  return table;
}

// Bills: billid, billtype (text), company, amount, billstate.
inline std::unique_ptr<plat::db::MemTable> MakeBills(const QVector<QVector<QVariant>>& rows) {
  using plat::db::FieldKind;
  return MakeTable({{"billid", FieldKind::Integer},
                    {"billtype", FieldKind::String},
                    {"company", FieldKind::String},
                    {"amount", FieldKind::Float},
                    {"billstate", FieldKind::Integer}},
                   rows);
}

}  // namespace gridtest
