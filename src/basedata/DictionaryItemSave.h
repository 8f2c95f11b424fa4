#pragma once
// Storing one entry of a single-name dictionary (income and expense
// categories, settlement accounts, income and expense remark phrases, business
// items, invoice categories): a new entry under a key from xt_tablekey after a
// duplicate check of its name, or the changed columns of an existing entry
// after a check that it still exists and that a new name is free. Names are
// compared as the name columns compare them, without regard to letter case.
// Runs on the editor's worker thread, on private connections of the data
// database.
#include <QString>
#include <optional>

#include "platform/dataset/MemTable.h"

namespace basedata {

// The four values an entry holds.
struct DictionaryItemValues {
  QString name;
  QString nameCode;
  bool defaultFlag = false;  // 默认标志 (defaultflag 1)
  bool stopFlag = false;     // 停用标志 (useflag 1)
};

struct DictionaryItemSaveRequest {
  // 0 and 1 insert a new entry, 2 updates the entry `recordId`.
  int saveAction = 0;
  int recordId = 0;
  QString tableName;  // aa_chargetype, aa_chargeaccount, aa_remark, aa_chargeitem, aa_invoicetype
  QString nameField;  // "name"
  QString keyField;   // chargetypeid ...
  QString fieldLabel;  // "类别", "账户", "备注", "说明", "项目": start of the insert's duplicate message
  QString kindCaption;  // "收入类别", "支出备注" ...: chooses the typeflag
  DictionaryItemValues shown;
  // The entry as it was loaded into the editor; an update compares with it.
  // Absent when the editor holds no loaded record at all.
  std::optional<DictionaryItemValues> loaded;
};

// Result: "" stored (`storedRow` then holds the stored row with every column);
// "no" an update without any change (nothing ran); otherwise the message for
// the operator: fieldLabel + "重复！", "保存失败！名称重复！",
// "保存失败！该资料不存在！" or "保存失败！" (logged "A_10001" / "A_10002").
// `storedRow` is left as it was whenever nothing was stored. An update
// without a loaded entry raises.
QString SaveDictionaryItem(const DictionaryItemSaveRequest& request, plat::db::MemTable& storedRow);

// The typeflag that entries of a dictionary kind carry: 0 for "收入类别" and
// "收入备注", 1 for "支出类别" and "支出备注", none for the other kinds.
std::optional<int> DictionaryTypeFlag(const QString& kindCaption);

// The loaded values of an editor's working copy: its current row (empty
// values for a table without rows); none while the table is closed.
std::optional<DictionaryItemValues> LoadedDictionaryItem(plat::db::MemTable& workingCopy);

}  // namespace basedata
