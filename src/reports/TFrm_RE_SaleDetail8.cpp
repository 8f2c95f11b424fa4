/*
 * Counts bills per counterparty through DimensionWindow and adds a switch for grouping by
 * counterparty type. The 3 agrees with the kind TFrm_RE_SaleDetail10 lists for 往来单位.
 */
#include "reports/TFrm_RE_SaleDetail8.h"

#include <QCheckBox>

#include "core/RightCatalogue.h"

namespace reports {

TFrm_RE_SaleDetail8::TFrm_RE_SaleDetail8(QWidget* owner)
    : DimensionWindow(owner,
                      {Dimension::Counterparty, QStringLiteral("往来单位统计"), QStringLiteral("往来单位："),
                       QStringLiteral("往来单位"), QStringLiteral("过滤无相关业务的往来单位"),
                       core::RightCode(18, core::kRightExport), 3, QString(), QString()}) {
  // Ticking regroups the rows of the last 统计 at once.
  CheckBox23 = AddSubtotalSwitch(QStringLiteral("分组小计"), false);
}

QString TFrm_RE_SaleDetail8::GroupingField() const {
  // An empty name stands for no grouping, also while the switch has not been created yet.
  return CheckBox23 && CheckBox23->isChecked() ? QStringLiteral("by_companytype") : QString();
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail8.cpp"
