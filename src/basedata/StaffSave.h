#pragma once
// Storing one staff member (aa_staff) with his rights (xt_authoritydetail) in
// one request to the record save engine: a new row with a generated code when
// none was typed, or the changed columns of an existing row, stamped with the
// time and the operator; the rights rows follow the pending changes of the
// rights table. Worker thread; the engine runs everything in one transaction
// and writes no operation-log row.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace plat::db {
class MemTable;
}

namespace basedata {

// The editor's values by aa_staff column: texts as typed, dates as
// "yyyy-MM-dd" (empty or "0000-00-00" = no date), flags as "1" or "0".
using StaffValues = QMap<QString, QString>;

// The columns the editor shows, in the order the save writes them.
const QStringList& StaffTextColumns();  // name ... remark, tablecode included
const QStringList& StaffDateColumns();  // birthday, entrydate, leavedate
const QStringList& StaffFlagColumns();  // useflag, loginflag, jbr_flag, gly_flag

struct StaffSaveRequest {
  // 0 and 1 insert a new staff member, 2 updates `staffId`.
  int saveMode = 0;
  int staffId = 0;
  StaffValues shown;
  // The row as loaded (updates compare with it); none reads as empty values.
  StaffValues loaded;
  QString operatorName;
};

// The request the engine receives; `rights` (may be null) supplies the
// pending rights rows.
QJsonObject BuildStaffSaveRequest(const StaffSaveRequest& request, plat::db::MemTable* rights);

// Result: "" stored (`*storedId` then holds the row's key: the new key after
// an insert); "员工编号重复！" when the code is held by another staff member;
// "保存失败！" after a logged failure. Nothing is written unless the result is "".
QString SaveStaffRecord(const StaffSaveRequest& request, plat::db::MemTable* rights, int* storedId);

// The staff values of the loaded row (dates "yyyy-MM-dd", flags "1"/"0");
// empty values for a closed or empty table.
StaffValues LoadedStaffValues(plat::db::MemTable& row);

}  // namespace basedata
