/*
 * Counts bills per staff member, with a radio group choosing which of two roles on the bill is
 * meant. The button ids are the positions in the list of kinds, and Role and CaptionPrefix read
 * the current choice from the group whenever they are called. A click renames the filter label and
 * runs the statistics again.
 */
#include "reports/TFrm_RE_SaleDetail5.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "core/RightCatalogue.h"

namespace reports {

TFrm_RE_SaleDetail5::TFrm_RE_SaleDetail5(QWidget* owner)
    : DimensionWindow(owner, {Dimension::Staff, QStringLiteral("员工统计"), QStringLiteral("经办人："),
                              QStringLiteral("员工"), QStringLiteral("过滤无相关业务的员工"),
                              core::RightCode(17, core::kRightExport), 2, QString(), QString()}) {
  auto* box = new QGroupBox(QStringLiteral("员工类型"), this);
  auto* layout = new QHBoxLayout(box);
  RadioGroup2 = new QButtonGroup(this);
  const QStringList kinds = {QStringLiteral("开单人"), QStringLiteral("经办人")};
  for (int i = 0; i < kinds.size(); ++i) {
    auto* item = new QRadioButton(kinds[i], box);
    RadioGroup2->addButton(item, i);
    layout->addWidget(item);
  }
  RadioGroup2->button(1)->setChecked(true);
  connect(RadioGroup2, &QButtonGroup::idClicked, this, &TFrm_RE_SaleDetail5::RadioGroup2Click);
  AddFilterBlock(box);
}

StaffRole TFrm_RE_SaleDetail5::Role() const {
  // Only id 0 means the operator; a group not yet created or without a checked button (-1) falls
  // back to the handler.
  return RadioGroup2 && RadioGroup2->checkedId() == 0 ? StaffRole::Operator : StaffRole::Handler;
}

QString TFrm_RE_SaleDetail5::CaptionPrefix() const {
  return RadioGroup2 && RadioGroup2->checkedButton() ? RadioGroup2->checkedButton()->text() : QString();
}

void TFrm_RE_SaleDetail5::RadioGroup2Click() {
  // The label is changed before the new run, so it already names the role being counted.
  Label12->setText(RadioGroup2->checkedButton()->text() + QStringLiteral("："));
  SpeedButton3Click();
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail5.cpp"
