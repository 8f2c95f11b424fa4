#pragma once
// Right codes: "01" + module number (3 digits, 001 to 032) + operation number
// (2 digits, 02 to 09), one per row and column of the staff editor's rights
// grid, and the refusal messages shown when a check fails.
#include <QString>
#include <QStringList>

namespace core {

// Operations, the rights grid's columns 2 to 9.
enum RightOperation : int {
  kRightBrowse = 2,  // 浏览
  kRightAdd = 3,     // 新增 (also one-shot tools)
  kRightModify = 4,  // 修改
  kRightDelete = 5,  // 删除
  kRightExport = 6,  // 导出
  kRightPrint = 7,   // 打印
  kRightVoid = 8,    // 作废
  kRightUnvoid = 9,  // 反作废
};
inline constexpr int kRightModuleCount = 32;

// Row texts of the rights grid, modules 1 to 32 in order.
extern const QStringList RightModuleNames;
// Column texts of the rights grid, operations 2 to 9 in order.
extern const QStringList RightOperationNames;

// "01" + module as 3 digits + operation as 2 digits: RightCode(1, kRightAdd) = "0100103".
QString RightCode(int module, int operation);
// The grid texts of a module (1..32) and an operation (2..9); "" outside.
QString RightModuleName(int module);
QString RightOperationName(int operation);

// The menu path named in the advice of a refusal: the base-data path for the
// add, modify, delete and export commands of the list windows of modules 1, 2,
// 3 and 5 and for the lookup frames' "新增"; the staff path for every other command.
inline const QString kRightAdvicePathStaff = QStringLiteral("员工目录->员工资料->");
inline const QString kRightAdvicePathBaseData = QStringLiteral("基础数据->员工资料->");

// "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在" + menu path + module
// + "中添加【" + operation + "】权限！", the module and operation taken from the
// code (modules 23 and 24 are named "数据恢复" and "数据压缩" here).
QString RightRefusalText(const QString& code, const QString& menuPath);
// The refusal of the administrator-only commands.
QString AdministratorRefusalText();
// The refusal of the staff list's password reset.
QString PasswordResetRefusalText();

}  // namespace core
