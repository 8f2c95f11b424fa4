#include "core/SaveFailure.h"

#include "platform/db/EngineError.h"

namespace core {

QString SaveFailedText(const std::exception& failure) {
  const QString cause = plat::db::StorageFailureCause(failure);
  return cause.isEmpty() ? kSaveFailedText : kSaveFailedText + cause + QStringLiteral("！");
}

}  // namespace core
