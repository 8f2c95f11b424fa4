/*
 * Builds the texts stored as the content of log rows, purely from the arguments, without database
 * access or shared state. Status texts put the mark from OperationMark before a document name, and
 * WithChangesLogText sets a list of changes, such as those worded by ValueChangeLogText, behind an
 * action.
 */
#include "core/OperationLogTexts.h"

namespace core {
namespace {

QString OperationMark(StatusOperation operation) {
  switch (operation) {
    case StatusOperation::Void:
      return QStringLiteral("【作废】");
    case StatusOperation::Unvoid:
      return QStringLiteral("【反作废】");
    // Delete leaves the switch for the final return, which also answers for a value outside the
    // enumerators.
    case StatusOperation::Delete:
      break;
  }
  return QStringLiteral("【删除】");
}

}  // namespace

QString BillStatusLogText(StatusOperation operation, int billType) {
  return OperationMark(operation) + (billType == 0 ? QStringLiteral("收入单") : QStringLiteral("支出单"));
}

QString InvoiceStatusLogText(StatusOperation operation, int billType) {
  return OperationMark(operation) + (billType == 0 ? QStringLiteral("开票单") : QStringLiteral("收票单"));
}

QString PrintLogText(const QString& styleName) {
  return QStringLiteral("【打印】单据【") + styleName + QStringLiteral("】");
}

QString PrintImageLogText(const QString& styleName) {
  return QStringLiteral("【导出打印图片】单据【") + styleName + QStringLiteral("】");
}

QString NewRecordLogText() { return QStringLiteral("【新增】单据"); }

QString UpdateLogText(const UpdateLogPieces& pieces) {
  // Each piece brings its own trailing "、", so none has to know whether another follows. With
  // masterChanged and detailsAdded the text grows to "【修改】主单据、【新增】明细、" and loses only the last
  // mark.
  QString text;
  if (pieces.masterChanged) {
    text += pieces.systemSettings ? QStringLiteral("【修改】系统设置、") : QStringLiteral("【修改】主单据、");
  }
  if (pieces.detailsDeleted) text += QStringLiteral("【删除】明细、");
  if (pieces.detailsAdded) text += QStringLiteral("【新增】明细、");
  if (pieces.detailsChanged) {
    text += pieces.systemSettings ? QStringLiteral("【修改】系统设置、编号设置、")
                                  : QStringLiteral("【修改】明细、");
  }
  // When no piece applied the text is empty, and chop leaves it empty.
  text.chop(1);  // the final "、"
  return text;
}

QString ValueChangeLogText(const QString& caption, const QString& before, const QString& after) {
  // Without the placeholder one side of the arrow would be blank: caption "A", before "" and after
  // "3" give "A：（空） → 3".
  const auto shown = [](const QString& value) { return value.isEmpty() ? QStringLiteral("（空）") : value; };
  return caption + QStringLiteral("：") + shown(before) + QStringLiteral(" → ") + shown(after);
}

QString WithChangesLogText(const QString& action, const QStringList& changes) {
  // Returning early keeps a bare "：" from ending the text.
  if (changes.isEmpty()) return action;
  return action + QStringLiteral("：") + changes.join(QStringLiteral("；"));
}

QString CompanyInfoLogText(bool added) {
  return added ? QStringLiteral("【新增】公司信息") : QStringLiteral("【修改】公司信息");
}

QString UpgradeLogText(const QString& what) { return QStringLiteral("【升级】") + what; }

}  // namespace core
