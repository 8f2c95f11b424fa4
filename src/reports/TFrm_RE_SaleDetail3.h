#pragma once
// 收支账户统计: the valid bills of a period per settlement account in use, beside its
// opening balance and its balance over every valid bill of any date.
#include "reports/DimensionWindow.h"

namespace reports {

class TFrm_RE_SaleDetail3 : public DimensionWindow {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail3(QWidget* owner = nullptr);
};

}  // namespace reports
