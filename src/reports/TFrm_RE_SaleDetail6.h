#pragma once
// 部门统计: the valid bills of a period per department in use.
#include "reports/DimensionWindow.h"

namespace reports {

class TFrm_RE_SaleDetail6 : public DimensionWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail6(QWidget* owner = nullptr);
};

}  // namespace reports
