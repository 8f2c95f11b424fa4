#include "core/SaveFailure.h"

#include "core/ErrorLog.h"
#include "platform/db/EngineError.h"

namespace core {

QString SaveFailedText(const std::exception& failure) {
  const QString cause = plat::db::StorageFailureCause(failure);
  return cause.isEmpty() ? kSaveFailedText : kSaveFailedText + cause + QStringLiteral("！");
}

QString LoggedSaveFailure(const QString& code, const std::exception& failure) {
  WriteErrorLog(code, ExceptionText(failure));
  return SaveFailedText(failure);
}

}  // namespace core
