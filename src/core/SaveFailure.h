#pragma once
// The answer of a save that failed on an exception: "保存失败！", and after it
// the cause when the failure names one the operator can act on, such as a full
// disk ("保存失败！磁盘空间不足！").
#include <QString>
#include <exception>

namespace core {

inline const QString kSaveFailedText = QStringLiteral("保存失败！");

QString SaveFailedText(const std::exception& failure);

// A save that failed on `failure`: its error-log line under `code` (the
// library's or engine's own text), and the answer of SaveFailedText.
QString LoggedSaveFailure(const QString& code, const std::exception& failure);

// Inside a catch block: the same for the failure being handled, whatever was
// thrown; `what` names the step that failed ahead of the cause in the log line.
// A deliberate abort (IsAbortMarker) writes no line.
QString CaughtSaveFailure(const QString& code, const QString& what = QString());

}  // namespace core
