#pragma once
// Writing one value into a column of the ticked counterparties, stamped with
// the run's time and the operator: every row or none, in one transaction on a
// private connection of the data database. Worker thread; reads no control
// and writes no operation-log row.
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
  bool committed = false;  // true: every row was updated
  // Empty when committed. Otherwise one "序号：" + N + "：" + reason + "\r\n"
  // per row that stopped the run ("保存失败！该资料不存在！" for a row that is
  // gone), or "更新失败：" + message + "！\r\n" after a database failure, which
  // is also written to the error log ("A_10002").
  QString report;
};

// `rows` in any order; the report lists them from the last row to the first.
// Nothing is written unless every row still exists and every update succeeds.
BatchUpdateOutcome UpdateCounterparties(const BatchUpdateSpec& spec, const QList<BatchUpdateRow>& rows);

}  // namespace basedata
