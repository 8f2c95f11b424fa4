/*
 * Defines the process-wide update values; the cancelled flag starts true, so no upgrade counts as
 * started.
 */
#include "data/UpdateGlobals.h"

namespace data {

core::SharedValue<QString> UpdaterPath;
core::SharedValue<QString> UpdateUrl;
core::SharedValue<QString> UpdateInfoUrl;
std::atomic<int> UpgradeSerial{0};
std::atomic<bool> UpgradeCancelled{true};
core::SharedValue<QString> NewVersionTitle;

}  // namespace data
