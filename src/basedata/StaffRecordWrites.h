#pragma once
// The two writes of the staff list besides the editor's save: deleting one
// staff member, and clearing an operator's login password. Worker thread;
// each call is one transaction on a private connection of the data database
// and writes no operation-log row.
#include <QString>

namespace basedata {

// Deletes the staff member together with his granted rights
// (xt_authoritydetail) and his own grid layouts (aa_stafflvcfg), so that no
// later staff member given the same key inherits them. Result "" (also when
// the row was already gone) or "删除失败！" with one error-log line "A_10003".
QString DeleteStaffMember(int staffId);

// Stores the empty password (the stored form of an empty entry, as the
// password change writes it) for the staff member; nothing else of the row
// changes. Result "" or "操作员不存在！"; "保存失败！该资料已存在！" while a row
// with a negative key exists; "保存失败！" with one error-log line "A_10002".
// The stored value enters the statement as a bound value.
QString ResetLoginPassword(int staffId);

}  // namespace basedata
