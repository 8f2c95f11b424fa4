#include "backup/RestoreRestart.h"

#include "backup/RestoreArchiveCheck.h"
#include "core/ErrorLog.h"
#include "data/ConfigFile.h"
#include "platform/os/SingleInstance.h"

namespace backup {
namespace {

RelaunchHook& Hook() {
  static RelaunchHook hook;
  return hook;
}

}  // namespace

RelaunchHook SetRelaunchHook(RelaunchHook hook) {
  RelaunchHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

bool RestartAfterRestore() {
  try {
    data::config::ConfigFile().SetVodaRedo(1);
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("A_10000"), core::ExceptionText(e));
    return false;
  }
  try {
    if (Hook()) {
      Hook()();
    } else {
      plat::os::RelaunchAndExit();
    }
  } catch (...) {
    // The data is restored and takes effect at the next start, which the
    // operator then makes by hand.
    core::WriteCaughtErrorLog(kRestoreErrorCode, -1, -1);
  }
  return true;
}

}  // namespace backup
