#pragma once
// 员工统计: the valid bills of a period per staff member, counted by the
// handler (经办人, staff marked as handlers) or by the operator who wrote the
// bill (开单人, staff who may log in), as "员工类型" chooses.
#include "reports/DimensionWindow.h"

class QButtonGroup;

namespace reports {

class TFrm_RE_SaleDetail5 : public DimensionWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail5(QWidget* owner = nullptr);

  // 0 开单人, 1 经办人 (at start).
  QButtonGroup* RadioGroup2 = nullptr;

 protected:
  StaffRole Role() const override;
  QString CaptionPrefix() const override;

 private:
  void RadioGroup2Click();
};

}  // namespace reports
