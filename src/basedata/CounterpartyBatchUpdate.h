#pragma once
// Writing one value into a column of the ticked counterparties, stamped with
// the run's time and the operator, row by row: each row is its own write in
// its own transaction on a private connection of the data database, so a row
// deleted meanwhile, or one the database refuses, leaves the others updated.
// Worker thread; reads no control and writes no operation-log row.
#include <QList>
#include <QString>

namespace basedata {

struct BatchUpdateRow {
  int rowNumber = 0;  // the number the grid shows for the row (row index + 1)
  int id = 0;         // companyid
};

struct BatchUpdateSpec {
  QString column;  // "companytypeid" or "useflag"
  int value = 0;
  QString operatorName;
  QString stamp;  // "yyyy-MM-dd HH:mm:ss", the same for every row of the run
};

struct BatchUpdateOutcome {
  QList<int> updatedIds;  // the companyid of every row written, in the order of the run
  // Exactly the rows that were not changed, in the order of the run: one
  // "序号：" + N + "：" + reason + "\r\n" per row ("保存失败！该资料不存在！" for
  // a row that is gone, "保存失败！" for a row the database refused, logged
  // "A_10002"). When the database cannot be reached at all, "更新失败：" +
  // message + "！\r\n" (logged "A_10002") follows the lines so far, and the
  // rows not yet reached are left alone. Empty when every row was updated.
  QString report;
};

// `rows` in any order; they are run from the last row to the first.
BatchUpdateOutcome UpdateCounterparties(const BatchUpdateSpec& spec, const QList<BatchUpdateRow>& rows);

}  // namespace basedata
