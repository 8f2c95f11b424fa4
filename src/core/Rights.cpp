#include "core/Rights.h"

#include "core/Globals.h"

namespace core {

bool IsAdministrator() { return CurrentRightLevel.Get().contains(kRightLevelAdministrator); }

bool HasRight(const QString& code) {
  if (IsAdministrator()) return true;
  // Seven-digit codes joined by commas: a code is found exactly when one element equals it.
  return !code.isEmpty() && CurrentRightCodes.Get().contains(code);
}

}  // namespace core
