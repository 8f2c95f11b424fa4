#pragma once
// The staging of detail rows while one save request is built. Each request
// (through its SaveRequestBuilder) owns one staging, so saves built on
// different threads at the same time never share rows or key numbers.
//
// BuildRowSqlText turns the pending changes of one detail memory table into
// ready SQL fragments: per inserted row five texts (column list, value list,
// key + "=0", "", key), per changed row four (assignment list, key=id,
// key + "=0", key=id), per deleted row one (key=id). BuildDetailChangeJson
// copies them into the request as insertdata<n>, editdata<n> and deldata<n>
// arrays, n running on over all detail tables of the request.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "platform/dataset/MemTable.h"

namespace records {

class SaveStaging {
 public:
  QStringList SaveInsertList;
  QStringList SaveEditList;
  QStringList SaveDeleteList;
  int SaveInsertCount = 0;
  int SaveEditCount = 0;
  int SaveDeleteCount = 0;
  // The number of the next insertdata, editdata and deldata key of the request.
  int SaveInsertSeq = 0;
  int SaveEditSeq = 0;
  int SaveDeleteSeq = 0;

  // Stages the table's change log (the table's first field is its key and is
  // never written; fields named with "by_", null values and "picfile" are left
  // out). A table without changes, or none, stages nothing.
  void BuildRowSqlText(const QString& keyColumn, plat::db::MemTable* table);

  // Writes detailtbname<index>, insertcnt<index> with its rows, editcnt<index>
  // with its rows and delcnt<index> with its rows. Without a table: the name
  // and three counts of 0, the staging untouched.
  void BuildDetailChangeJson(QJsonObject& request, plat::db::MemTable* table, int index,
                             const QString& tableName, const QString& keyColumn);

  // Back to the start: lists empty, running numbers 0 (the per-table counts stay).
  void ClearSaveStaging();
};

}  // namespace records
