#include "core/SaveFailure.h"

#include "core/ErrorLog.h"
#include "platform/db/EngineError.h"

namespace core {

QString SaveFailedText(const std::exception& failure) {
  QString cause = plat::db::StorageFailureCause(failure);
  if (cause.isEmpty()) return kSaveFailedText;
  // A refusal is a sentence of its own and ends with its mark; the engine's
  // causes are the rest of the save failure's sentence.
  if (!cause.endsWith(QChar(0xFF01))) cause += QChar(0xFF01);
  return kSaveFailedText + cause;
}

QString LoggedSaveFailure(const QString& code, const std::exception& failure) {
  WriteErrorLog(code, ExceptionText(failure));
  return SaveFailedText(failure);
}

QString CaughtSaveFailure(const QString& code, const QString& what) {
  const QString prefix = what.isEmpty() ? QString() : what + QStringLiteral(": ");
  try {
    throw;
  } catch (const std::exception& e) {
    if (!IsAbortMarker(e)) WriteErrorLog(code, prefix + ExceptionText(e));
    return SaveFailedText(e);
  } catch (...) {
    WriteErrorLog(code, prefix + QStringLiteral("unknown failure"));
  }
  return kSaveFailedText;
}

}  // namespace core
