#pragma once
// Writing one department (aa_department) from the department editor: a new
// row with a key from xt_tablekey, or the changed columns of an existing row.
// The name stays unique among the departments. Worker thread; every call
// opens its own connections.
//
// Other tables refer to a department by its name (staff and bills keep the
// name as text); a rename changes aa_department only.
#include <QString>

namespace plat::db {
class MemTable;
}

namespace basedata {

struct DepartmentValues {
  QString name;           // 名称
  QString namecode;       // 助记码
  QString controller;     // 负责人
  QString billmark;       // 单据代号
  QString remark;         // 备注
  bool disabled = false;  // 停用标志 (useflag 1)
};

struct DepartmentSaveRequest {
  // 0 save and enter the next, 1 save a new department and close: insert;
  // 2 save the edited department and close: update `recordId`.
  int saveMode = 0;
  int recordId = 0;
  DepartmentValues values;  // as typed
  DepartmentValues loaded;  // the row as it was loaded (compared for changes)
};

inline const QString kDepartmentUnchanged = QStringLiteral("no");

// Result: "" when the row was written (then `savedRow` holds it as stored,
// with its key); kDepartmentUnchanged when an update found no changed column
// (nothing done); otherwise the sentence for the operator, nothing written:
//   insert: "名称重复！", "保存失败！" (logged "A_10001");
//   update: "保存失败！该资料不存在！", "保存失败！名称重复！", "保存失败！" (logged "A_10002").
// A failing key allocation fails the whole insert: no row, no counter step.
QString SaveDepartment(const DepartmentSaveRequest& request, plat::db::MemTable* savedRow);

// The assignments of an update: one "column=value" per changed column, in
// column order, joined by ","; empty when nothing changed.
QString DepartmentAssignments(const DepartmentValues& values, const DepartmentValues& loaded);

}  // namespace basedata
