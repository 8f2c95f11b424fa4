#include "core/TableKeys.h"

namespace core {

int GetNextTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery) {
  return ReserveTableKeys(tableName, 1, readQuery, writeQuery);
}

int ReserveTableKeys(const QString& tableName, int count, plat::db::Query& readQuery,
                     plat::db::Query& writeQuery) {
  readQuery.Close();
  readQuery.SetSQL(QStringLiteral("select maxkey from xt_tablekey where tablename=?"));
  readQuery.Bind(1, tableName);
  readQuery.Open();

  int key = 1;
  writeQuery.Close();
  if (readQuery.Data().IsEmpty()) {
    writeQuery.SetSQL(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values(?,?)"));
    writeQuery.Bind(1, tableName);
    writeQuery.Bind(2, count);
  } else {
    key = readQuery.FieldByName(QStringLiteral("maxkey")).AsInteger() + 1;
    writeQuery.SetSQL(QStringLiteral("update xt_tablekey set maxkey=maxkey+? where tablename=?"));
    writeQuery.Bind(1, count);
    writeQuery.Bind(2, tableName);
  }
  writeQuery.ExecSQL();
  return key;
}

void AdvanceTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery) {
  GetNextTableKey(tableName, readQuery, writeQuery);
}

}  // namespace core
