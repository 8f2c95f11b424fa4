#include "core/TableKeys.h"

namespace core {

int GetNextTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery) {
  readQuery.Close();
  readQuery.SetSQL(QStringLiteral("select maxkey from xt_tablekey where tablename=?"));
  readQuery.Bind(1, tableName);
  readQuery.Open();

  int key = 1;
  writeQuery.Close();
  if (readQuery.Data().IsEmpty()) {
    writeQuery.SetSQL(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values(?,1)"));
  } else {
    key = readQuery.FieldByName(QStringLiteral("maxkey")).AsInteger() + 1;
    writeQuery.SetSQL(QStringLiteral("update xt_tablekey set maxkey=maxkey+1 where tablename=?"));
  }
  writeQuery.Bind(1, tableName);
  writeQuery.ExecSQL();
  return key;
}

void AdvanceTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery) {
  GetNextTableKey(tableName, readQuery, writeQuery);
}

}  // namespace core
