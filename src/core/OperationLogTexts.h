#pragma once
// The opcontent texts of the operation log.
#include <QString>
#include <QStringList>

namespace core {

enum class StatusOperation { Void, Unvoid, Delete };

// "【作废】收入单" ...: 收入单 for billtype 0, 支出单 for any other.
QString BillStatusLogText(StatusOperation operation, int billType);
// "【作废】开票单" ...: 开票单 for billtype 0, 收票单 for any other.
QString InvoiceStatusLogText(StatusOperation operation, int billType);
// "【打印】单据【" + style + "】"
QString PrintLogText(const QString& styleName);
// "【导出打印图片】单据【" + style + "】"
QString PrintImageLogText(const QString& styleName);
// "【新增】单据": the save engine inserted a bill or an invoice.
QString NewRecordLogText();

// The save engine's text for an update: each piece that applies, joined by
// "、" ("【修改】主单据", "【删除】明细", "【新增】明细", "【修改】明细"; for the
// system settings "【修改】系统设置" first and "【修改】系统设置、编号设置" last).
// Empty when no piece applies: then no row is written.
struct UpdateLogPieces {
  bool masterChanged = false;
  bool detailsDeleted = false;
  bool detailsAdded = false;
  bool detailsChanged = false;
  bool systemSettings = false;
};
QString UpdateLogText(const UpdateLogPieces& pieces);

// One changed value as a log row names it: "caption：old → new", an empty
// value shown as "（空）".
QString ValueChangeLogText(const QString& caption, const QString& before, const QString& after);
// `action` followed by what changed: "action：change；change…"; `action`
// alone when the list is empty.
QString WithChangesLogText(const QString& action, const QStringList& changes);
// "【修改】公司信息" / "【新增】公司信息": the company record was saved.
QString CompanyInfoLogText(bool added);
// "【升级】" + what was upgraded ("数据库 3 → 4", "软件 1.0.2 → 1.0.3").
QString UpgradeLogText(const QString& what);

}  // namespace core
