/*
 * Fills the form registry with ten report windows, each under its class name with a small factory
 * that creates it for a given owner. No window is built here; that happens when a factory is
 * called.
 */
#include "reports/Registration.h"

#include "reports/TFrm_RE_SaleDetail1.h"
#include "reports/TFrm_RE_SaleDetail2.h"
#include "reports/TFrm_RE_SaleDetail3.h"
#include "reports/TFrm_RE_SaleDetail4.h"
#include "reports/TFrm_RE_SaleDetail5.h"
#include "reports/TFrm_RE_SaleDetail6.h"
#include "reports/TFrm_RE_SaleDetail7.h"
#include "reports/TFrm_RE_SaleDetail8.h"
#include "reports/TFrm_RE_SaleDetail9.h"
#include "reports/TFrm_RE_SaleTotal1.h"
#include "shell/FormRegistry.h"

namespace reports {

void RegisterWindows() {
  // The string is the key under which the window is looked up, so it has to match the name used by
  // the code that opens it. The stated return type makes each lambda return a plain QWidget
  // pointer.
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail1"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail1(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail2"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail2(owner); });
  // Name and class are tied together only by this call: a mismatch would still compile and open
  // the wrong window.
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail7"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail7(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleTotal1"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleTotal1(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail3"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail3(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail4"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail4(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail5"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail5(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail6"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail6(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail8"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail8(owner); });
  // TFrm_RE_SaleDetail10 is not registered here; DimensionWindow opens it directly through
  // ShowDrillDown.
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_RE_SaleDetail9"),
      [](QWidget* owner) -> QWidget* { return new TFrm_RE_SaleDetail9(owner); });
}

}  // namespace reports
