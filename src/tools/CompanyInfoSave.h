#pragma once
// Saving the company record (xt_userinfo): the row the dialog loaded is
// updated, or, when it loaded none, a first row is added while the table is
// still empty. Texts are stored exactly as typed.
#include <QString>

namespace tools {

struct CompanyInfo {
  QString username;  // 公司名称
  QString linkman;   // 联系人
  QString phone;     // 联系电话
  QString fax;       // 传真
  QString zip;       // 邮编
  QString adr;       // 地址
  QString remark;    // 公司简介
};

// loadedId 0: insert ("公司名称重复！" when the table holds a row). Otherwise
// update that row ("保存失败！该资料不存在！" when it is gone, "保存失败！该资料已存在！"
// while a row with a negative key exists). "" after the commit; "保存失败！" for
// a database failure (logged "A_10001" insert / "A_10002" update). A save
// that changes a value writes one operation-log row (logflag 100) naming each
// change, in the same transaction. Worker thread.
QString SaveCompanyInfo(const CompanyInfo& info, int loadedId);

}  // namespace tools
