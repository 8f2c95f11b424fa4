/*
 * Translates between right numbers, right codes and the texts shown for them. RightCode packs a
 * module and an operation into fixed digit positions, and RightRefusalText cuts the same positions
 * out again and looks up both names. The name lists are addressed by position, so reordering or
 * inserting entries would give existing codes other names.
 */
#include "core/RightCatalogue.h"

namespace core {
namespace {

// Operation numbers start at 2, so this is subtracted to get a list index: 4 becomes index 2,
// "修改".
constexpr int kFirstOperation = kRightBrowse;

QString RefusalText(const QString& advice) {
  return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：") + advice;
}

// The module name as the refusal's advice spells it.
QString AdviceModuleName(int module) {
  // Only the refusal words these two differently; the grid keeps "恢复数据" and "压缩数据" from the list.
  if (module == 23) return QStringLiteral("数据恢复");
  if (module == 24) return QStringLiteral("数据压缩");
  return RightModuleName(module);
}

}  // namespace

// Index 0 holds module 1, so module 23 is the entry at index 22, "恢复数据".
const QStringList RightModuleNames = {
    QStringLiteral("系统字典"),     QStringLiteral("部门目录"),     QStringLiteral("员工目录"),
    QStringLiteral("往来单位分类"), QStringLiteral("往来单位目录"), QStringLiteral("导入往来单位"),
    QStringLiteral("导入收入单"),   QStringLiteral("导入支出单"),   QStringLiteral("收入开单"),
    QStringLiteral("收入查询"),     QStringLiteral("支出开单"),     QStringLiteral("支出查询"),
    QStringLiteral("收支明细账"),   QStringLiteral("收支月度图"),   QStringLiteral("收支类别统计"),
    QStringLiteral("收支账户统计"), QStringLiteral("员工统计"),     QStringLiteral("往来单位统计"),
    QStringLiteral("部门统计"),     QStringLiteral("业务项目统计"), QStringLiteral("打印配置"),
    QStringLiteral("备份数据"),     QStringLiteral("恢复数据"),     QStringLiteral("压缩数据"),
    QStringLiteral("表格列配置"),   QStringLiteral("权限设置"),     QStringLiteral("开票登记"),
    QStringLiteral("开票查询"),     QStringLiteral("收票登记"),     QStringLiteral("收票查询"),
    QStringLiteral("记账汇总统计"), QStringLiteral("发票明细账"),
};

const QStringList RightOperationNames = {
    QStringLiteral("浏览"), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
    QStringLiteral("导出"), QStringLiteral("打印"), QStringLiteral("作废"), QStringLiteral("反作废"),
};

QString RightCode(int module, int operation) {
  // The widths are minimums, not limits: a module above 999 would lengthen the code and shift the
  // digits that RightRefusalText reads.
  return QStringLiteral("01%1%2")
      .arg(module, 3, 10, QLatin1Char('0'))
      .arg(operation, 2, 10, QLatin1Char('0'));
}

// QList::value returns an empty string for an index outside the list, so modules 0 and 33 need no
// range check.
QString RightModuleName(int module) { return RightModuleNames.value(module - 1); }

QString RightOperationName(int operation) { return RightOperationNames.value(operation - kFirstOperation); }

QString RightRefusalText(const QString& code, const QString& menuPath) {
  // "0102304" yields "023" and "04", module 23 and operation 4, so the advice names "数据恢复" and
  // "修改". Digits that don't parse become 0, which leaves that name empty.
  const int module = code.mid(2, 3).toInt();
  const int operation = code.mid(5, 2).toInt();
  return RefusalText(QStringLiteral("请联系管理员在") + menuPath + AdviceModuleName(module) +
                     QStringLiteral("中添加【") + RightOperationName(operation) + QStringLiteral("】权限！"));
}

QString AdministratorRefusalText() {
  return RefusalText(QStringLiteral("请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！"));
}

QString PasswordResetRefusalText() { return RefusalText(QStringLiteral("增加管理员权限！")); }

}  // namespace core
