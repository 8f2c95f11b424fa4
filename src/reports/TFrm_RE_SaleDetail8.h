#pragma once
// 往来单位统计: the valid bills of a period per counterparty in use, with its
// type; "分组小计" groups the rows by counterparty type with subtotals.
#include "reports/DimensionWindow.h"

namespace reports {

class TFrm_RE_SaleDetail8 : public DimensionWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail8(QWidget* owner = nullptr);

  QCheckBox* CheckBox23 = nullptr;

 protected:
  QString GroupingField() const override;
};

}  // namespace reports
