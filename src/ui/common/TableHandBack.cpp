/*
 * Gives the core table code a callback that runs each step through SynchronizeCall.
 */
#include "ui/common/TableHandBack.h"

#include "core/TableInstall.h"
#include "platform/ui/Synchronize.h"

namespace ui {

void InstallTableHandBack() {
  core::SetTableHandBack([](const std::function<void()>& step) { plat::ui::SynchronizeCall(step); });
}

}  // namespace ui
