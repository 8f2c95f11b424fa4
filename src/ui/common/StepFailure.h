#pragma once
// A step handed to the GUI thread, or a worker's own work, that failed where
// the worker goes on (an overlay, a prompt, a settings load at start-up): the
// failure is written to the error log under `code`. A step dropped because
// the program is ending writes no line; the next step ends the worker.
#include <QString>
#include <exception>

namespace ui {

void LogStepFailure(const QString& code, const std::exception& e) noexcept;

}  // namespace ui
