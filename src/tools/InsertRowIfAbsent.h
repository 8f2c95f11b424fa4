#pragma once
// Adding one base-data row for the data import unless a duplicate condition
// finds rows already: on a private connection of the data database, in one
// write transaction, the duplicate count, the table's next key, optionally a
// newly generated code and the insert. Callers quote every text value and the
// literals of the condition (QuoteSqlText).
#include <QString>

#include "platform/dataset/MemTable.h"

namespace tools {

struct InsertRowRequest {
  QString table;
  // Insert columns without the key column; with generateCode its last column
  // is the code column, whose value the routine appends.
  QString columns;
  QString values;     // SQL literals in the order of columns, without the generated code
  QString condition;  // WHERE text of the duplicate count; "" counts the whole table
  QString caption;    // put in front of "重复！"
  QString keyColumn;
  bool generateCode = false;
  int codeRule = 0;  // xt_billconfig row the code is numbered by
  // Read the stored row back into the caller's table (rereadFields of rereadTable).
  bool reread = false;
  QString rereadTable;
  QString rereadFields = QStringLiteral("*");
};

// "" after the commit; caption + "重复！" when a row matches (nothing written,
// no key or code taken, no log line); "保存失败！" for any failure (nothing
// written, one "A_10001" error-log line). After a commit with reread, memTable
// holds exactly the new row; otherwise memTable is not touched. newKey, when
// given, receives the stored row's key, 0 whenever nothing was stored.
QString InsertRowIfAbsent(const InsertRowRequest& request, plat::db::MemTable* memTable = nullptr,
                          int* newKey = nullptr);

}  // namespace tools
