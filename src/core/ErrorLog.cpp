#include "core/ErrorLog.h"

#include <algorithm>
#include <exception>

#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/fs/ErrorLogFile.h"
#include "platform/rtl/Delphi.h"

namespace core {

QString ErrorLogFolder() { return AppBaseDir.Get() + QStringLiteral("/ErrorLog/"); }

void WriteErrorLog(const QString& code, const QString& text, int a, int b) noexcept {
  try {
    // Without a program folder the line would land in the file system's root.
    if (AppBaseDir.Get().isEmpty()) return;
    const QString stamp =
        plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), plat::Clock::Now());
    const QString line = QLatin1Char('[') + stamp + QStringLiteral("] [") + code + QStringLiteral("] [0_") +
                         QString::number(a) + QLatin1Char('_') + QString::number(b) + QStringLiteral("] ") +
                         text + QStringLiteral("\r\n");
    plat::fs::AppendErrorLogLine(ErrorLogFolder(), line);
  } catch (...) {
    // The error log never adds a failure of its own.
  }
}

void WriteCaughtErrorLog(const QString& code, int a, int b) noexcept {
  const std::exception_ptr caught = std::current_exception();
  if (!caught) return;
  try {
    std::rethrow_exception(caught);
  } catch (const std::exception& e) {
    if (!IsAbortMarker(e)) WriteErrorLog(code, ExceptionText(e), a, b);
  } catch (...) {
    WriteErrorLog(code, QStringLiteral("unknown failure"), a, b);
  }
}

QString ExceptionText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const plat::AppException*>(&e)) return app->Message();
  return QString::fromUtf8(e.what());
}

QString ShownText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const plat::AppException*>(&e);
      app != nullptr && !app->Shown().isEmpty()) {
    return app->Shown();
  }
  const QString text = ExceptionText(e);
  // A library's or the engine's own words are for the error log, where the
  // caller writes them; the operator reads the program's.
  const bool chinese = std::any_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
  return chinese ? text : kUnexpectedFailureText;
}

bool IsAbortMarker(const std::exception& e) {
  return dynamic_cast<const plat::AbortMarker*>(&e) != nullptr ||
         ExceptionText(e) == plat::AbortMarker::Text();
}

}  // namespace core
