/*
 * Filters a caught exception by its type and abort marker first; only what passes reaches the
 * error log.
 */
#include "ui/common/StepFailure.h"

#include "core/ErrorLog.h"
#include "platform/ui/StepDropped.h"

namespace ui {

void LogStepFailure(const QString& code, const std::exception& e) noexcept {
  if (dynamic_cast<const plat::ui::StepDropped*>(&e) != nullptr || core::IsAbortMarker(e)) return;
  core::WriteErrorLog(code, core::ExceptionText(e));
}

}  // namespace ui
