#pragma once
// Raised in a worker whose hand-back step could not be delivered to the GUI
// thread (the application is shutting down). It ends the worker quietly.
#include "platform/base/AppException.h"

namespace plat::ui {

class StepDropped : public plat::AppException {
 public:
  StepDropped() : plat::AppException(QStringLiteral("step dropped: the application is shutting down")) {}
};

}  // namespace plat::ui
