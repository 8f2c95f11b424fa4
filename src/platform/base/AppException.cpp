/*
 * Converts the message to UTF-8 once, at construction, so that what() can return a pointer that
 * stays valid as long as the exception lives.
 */
#include "platform/base/AppException.h"

namespace plat {

AppException::AppException(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}

AppException::AppException(const QString& message, const QString& shown)
    : m_message(message), m_shown(shown), m_utf8(message.toUtf8()) {}

const QString& AbortMarker::Text() {
  static const QString text = QStringLiteral("自定义异常处理");
  return text;
}

AbortMarker::AbortMarker() : AppException(Text()) {}

}  // namespace plat
