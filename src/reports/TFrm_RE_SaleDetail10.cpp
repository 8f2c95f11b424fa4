/*
 * Lists the bills that match a condition text, inside a modal dialog. ShowDrillDown is the way in:
 * it creates the list, sets kind, condition and caption, and only then runs the dialog, because
 * the title, the layout name, the statement and the export right are all taken from those fields.
 * The condition goes to DrillStatement as it was handed over.
 */
#include "reports/TFrm_RE_SaleDetail10.h"

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/grid/DataGrid.h"
#include "platform/ui/RunModal.h"
#include "reports/AmountColours.h"
#include "reports/DocumentViewers.h"
#include "statements/LedgerStatement.h"

namespace reports {

TFrm_RE_SaleDetail10::TFrm_RE_SaleDetail10(QWidget* owner)
    : ReportWindow(owner, QStringLiteral("明细"), QString(), {}, QString(), false) {
  CB_Group = AddSubtotalSwitch(QStringLiteral("分组小计"), true);
}

QString TFrm_RE_SaleDetail10::CaptionOf(int drillKind) {
  static const QStringList captions = {QStringLiteral("收入类别明细表"), QStringLiteral("收支账户明细表"),
                                       QStringLiteral("员工明细表"),     QStringLiteral("往来单位明细表"),
                                       QStringLiteral("部门明细表"),     QStringLiteral("业务项目明细表")};
  // A kind outside 0 to 5, such as -1 or 6, gets the general caption 明细 instead of reading past
  // the list.
  return drillKind >= 0 && drillKind < captions.size() ? captions[drillKind] : QStringLiteral("明细");
}

QString TFrm_RE_SaleDetail10::CategoryCaption(bool expense) {
  return expense ? QStringLiteral("支出类别明细表") : CaptionOf(0);
}

void TFrm_RE_SaleDetail10::ShowConditions() {
  // For an expense category the title reads 支出类别明细表 while ReportName stays 收入类别明细表, the name of
  // kind 0.
  ReportName = CaptionOf(DrillKind);
  setWindowTitle(DrillCaption.isEmpty() ? ReportName : DrillCaption);
}

ReportStatement TFrm_RE_SaleDetail10::BuildStatQuery() const { return DrillStatement(DrillCondition); }

void TFrm_RE_SaleDetail10::ArrangeColumns(const QVector<ui::LayoutRow>& rows) {
  for (int i = 0; i < rows.size(); ++i) {
    if (CB_Group->isChecked() && rows[i].field == QStringLiteral("billtype"))
      cxGrid1->Column(i).groupIndex = 0;
  }
}

bool TFrm_RE_SaleDetail10::GroupsRows() const { return CB_Group->isChecked(); }

void TFrm_RE_SaleDetail10::DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
  ColourBillAmounts(cell, style);
}

void TFrm_RE_SaleDetail10::OpenRow(int record) {
  OpenBillForReading(this, RowValue(record, QStringLiteral("saleid")).toInt(),
                     RowValue(record, QStringLiteral("billtype")).toInt());
}

std::optional<ui::ExportRight> TFrm_RE_SaleDetail10::ExportRightOf() const {
  return ui::DrillDownExportRight(DrillKind);
}

void TFrm_RE_SaleDetail10::ShowDrillDown(QWidget* owner, int drillKind, const QString& condition,
                                         const QString& caption) {
  auto* dialog = new QDialog(owner);
  auto* list = new TFrm_RE_SaleDetail10(dialog);
  // As a plain widget the list can sit in the dialog's layout instead of being a window of its
  // own.
  list->setWindowFlags(Qt::Widget);
  list->DrillKind = drillKind;
  list->DrillCondition = condition;
  list->DrillCaption = caption;
  dialog->setWindowTitle(caption.isEmpty() ? CaptionOf(drillKind) : caption);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  const QRect area = owner && owner->screen() ? owner->screen()->availableGeometry()
                                              : QGuiApplication::primaryScreen()->availableGeometry();
  // Three quarters of the free screen area, but at least 835 by 500: a width of 1920 gives 480 * 3
  // = 1440, a width of 1024 gives 768 and is raised to 835.
  dialog->resize(std::max(835, area.width() / 4 * 3), std::max(500, area.height() / 4 * 3));
  // 退出 and Esc close the list; they end the modal run with it.
  QObject::connect(list, &ReportWindow::Closed, dialog, &QDialog::reject);
  plat::ui::RunModal(dialog);
  // Detached first, since a QDialog deletes its children with itself and the list is released
  // separately on the next line.
  list->setParent(nullptr);
  plat::ui::ReleaseWindow(list);
  dialog->deleteLater();
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail10.cpp"
