#pragma once
// Storing one counterparty (aa_company): a new row under a key from
// xt_tablekey, with a generated code when none was typed, after a duplicate
// count of the name or the code (the setting companyrepeatflag chooses); or
// the changed columns of an existing row after a check that it still exists
// and that a changed name or code is free. Names and codes compare without
// regard to letter case, as their columns do. Runs on the editor's save
// worker, on a private connection of the data database; writes no
// operation-log row.
#include <QString>
#include <optional>

#include "platform/dataset/MemTable.h"

namespace basedata {

// What the editor shows (or held when it loaded the row).
struct CounterpartyValues {
  QString name;
  QString nameCode;
  QString code;    // tablecode
  int typeId = 0;  // companytypeid; 0 = no category
  QString remark;
  bool stopped = false;  // useflag 1
};

struct CounterpartySaveRequest {
  // 0 and 1 insert a new counterparty, 2 updates `recordId`.
  int saveAction = 0;
  int recordId = 0;
  // Non-zero: duplicates are found by name, 0: by code.
  int repeatByName = 0;
  QString operatorName;
  CounterpartyValues shown;
  // The row as loaded; an update without one compares with empty values.
  std::optional<CounterpartyValues> loaded;
};

// Result: "" stored (`storedRow` then holds the row with the list's columns,
// key, code and stamp included); "单位名称重复！" / "单位编号重复！" (insert),
// "保存失败！该资料不存在！", "保存失败！名称重复！", "保存失败！编号重复！"
// (update), or "保存失败！" after a logged failure ("A_10001" insert, "A_10002"
// update). Nothing is written and `storedRow` is untouched unless the result
// is "".
QString SaveCounterparty(const CounterpartySaveRequest& request, plat::db::MemTable& storedRow);

// The values of an editor's working copy (empty ones for an open table
// without rows); none while the table is closed.
std::optional<CounterpartyValues> LoadedCounterparty(plat::db::MemTable& workingCopy);

}  // namespace basedata
