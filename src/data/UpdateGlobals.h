#pragma once
// Process-wide values of the online update: set by the data module when it is
// built (the addresses, the local upgrade serial), by the update check (the
// title of a newer version) and by the update window (the start of an upgrade).
#include <QString>
#include <atomic>

#include "core/Globals.h"

namespace data {

// Where a downloaded upgrader program is kept and started from at exit.
extern core::SharedValue<QString> UpdaterPath;
// Address of the upgrader program to download.
extern core::SharedValue<QString> UpdateUrl;
// Address of the update information (JSON with "version", "title", "content").
extern core::SharedValue<QString> UpdateInfoUrl;
// A newer version exists when the server's "version" is greater.
extern std::atomic<int> UpgradeSerial;
// Cleared when the operator starts an upgrade; while clear the exit runs the upgrader.
extern std::atomic<bool> UpgradeCancelled;
// "title" of the last update reply that held one; empty until then.
extern core::SharedValue<QString> NewVersionTitle;

inline constexpr int kLocalUpgradeSerial = 35;
// The upgrader of this build on the update service, beside the update
// information: a self-extracting installer for Linux on x86-64, with its
// detached signature "<name>.sig" (scripts/make-release.sh makes both).
inline constexpr char kUpgraderFileName[] = "cltupdate-linux-x86_64.run";

}  // namespace data
