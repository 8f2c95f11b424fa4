#include "reports/Registration.h"

#include "reports/TFrm_RE_SaleDetail1.h"
#include "reports/TFrm_RE_SaleDetail2.h"
#include "reports/TFrm_RE_SaleDetail7.h"
#include "reports/TFrm_RE_SaleTotal1.h"
#include "shell/FormRegistry.h"

namespace reports {

void RegisterWindows() {
  shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_RE_SaleDetail1"),
                                         [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail1(owner); });
  shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_RE_SaleDetail2"),
                                         [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail2(owner); });
  shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_RE_SaleDetail7"),
                                         [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail7(owner); });
  shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_RE_SaleTotal1"),
                                         [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleTotal1(owner); });
}

}  // namespace reports
