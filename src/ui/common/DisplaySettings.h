#pragma once
// The settings that the grid and lookup helpers read: decimal places and
// thousands separators of quantities, prices and amounts, and whether a lookup
// box keeps the typed text when nothing is picked. The settings loader sits in
// a later layer; it installs a source at start-up and the helpers ask that
// source at every use. Until a source is installed, the start-up values apply.
#include <functional>

namespace ui {

struct DisplaySettings {
  int qtyDecimals = 2;
  int qtyThousandsSep = 1;
  int priceDecimals = 2;
  int priceThousandsSep = 1;
  int amountDecimals = 2;
  int amountThousandsSep = 1;
  bool autoSaveBillBoxData = false;

  bool operator==(const DisplaySettings&) const = default;
};

using DisplaySettingsSource = std::function<DisplaySettings()>;

// Puts `source` in force; an empty one goes back to the start-up values.
void SetDisplaySettingsSource(DisplaySettingsSource source);
// The values in force now. Callable on any thread.
DisplaySettings CurrentDisplaySettings();

}  // namespace ui
