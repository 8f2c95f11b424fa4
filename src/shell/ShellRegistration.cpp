/*
 * Hooks this part into the layers below it, which call back for the main window and the display
 * settings instead of depending on this code.
 */
#include "shell/ShellRegistration.h"

#include "app/AppPaths.h"
#include "app/WindowHooks.h"
#include "settings/SettingsValues.h"
#include "shell/TFrm_Main.h"
#include "ui/common/DisplaySettings.h"

namespace shell {

ui::DisplaySettings LoadedDisplaySettings() {
  ui::DisplaySettings values;
  values.qtyDecimals = settings::QtyDecimals;
  values.qtyThousandsSep = settings::QtyThousandsSep;
  values.priceDecimals = settings::PriceDecimals;
  values.priceThousandsSep = settings::PriceThousandsSep;
  values.amountDecimals = settings::AmountDecimals;
  values.amountThousandsSep = settings::AmountThousandsSep;
  values.autoSaveBillBoxData = settings::AutoSaveBillBoxData;
  return values;
}

// Only registers callbacks and a name: the window is created when the factory runs, and the
// settings are read when the display source is called.
void RegisterShell() {
  app::SetMainWindowFactory([] { return new TFrm_Main(nullptr); });
  app::AddSeedEntry(QStringLiteral("Navigator"));
  ui::SetDisplaySettingsSource(&LoadedDisplaySettings);
}

}  // namespace shell
