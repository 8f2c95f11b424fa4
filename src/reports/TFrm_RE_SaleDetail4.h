#pragma once
// 业务项目统计: the valid bills of a period per business item in use.
#include "reports/DimensionWindow.h"

namespace reports {

class TFrm_RE_SaleDetail4 : public DimensionWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail4(QWidget* owner = nullptr);
};

}  // namespace reports
