#pragma once
// The one exception family of the program. Every failure that crosses a routine
// boundary is one of these; handlers that must catch "anything" catch
// std::exception. The message is the library's or engine's own text, for the
// error log; where the thrower knows the cause it also gives the operator's
// text, in the program's own words (Shown), which the windows put after
// "详细信息：".
#include <QByteArray>
#include <QString>
#include <exception>

namespace plat {

class AppException : public std::exception {
 public:
  explicit AppException(const QString& message);
  AppException(const QString& message, const QString& shown);
  const char* what() const noexcept override { return m_utf8.constData(); }
  const QString& Message() const noexcept { return m_message; }
  // The cause in the operator's words; empty when the thrower knew none.
  const QString& Shown() const noexcept { return m_shown; }

 private:
  QString m_message;
  QString m_shown;
  QByteArray m_utf8;
};

// Database engine failures: the text carries the engine's own message.
class DbError : public AppException {
 public:
  explicit DbError(const QString& message, int engineCode = 0) : AppException(message), m_code(engineCode) {}
  DbError(const QString& message, int engineCode, const QString& shown)
      : AppException(message, shown), m_code(engineCode) {}
  int EngineCode() const noexcept { return m_code; }

 private:
  int m_code;
};

// Text that does not convert to the requested kind ("'x' is not a valid integer value").
class ConvertError : public AppException {
 public:
  using AppException::AppException;
};

class FileError : public AppException {
 public:
  using AppException::AppException;
};

// The step of a conversation with a server that failed, for the texts that
// name it.
enum class NetStep { Connect, Greeting, Login, Sending };

class NetError : public AppException {
 public:
  using AppException::AppException;
  NetError(const QString& message, const QString& shown, NetStep step)
      : AppException(message, shown), m_step(step) {}
  NetStep Step() const noexcept { return m_step; }

 private:
  NetStep m_step = NetStep::Connect;
};

class ReportError : public AppException {
 public:
  using AppException::AppException;
};

// Raised on purpose to leave a routine quietly; handlers recognise it and
// write no error-log line.
class AbortMarker : public AppException {
 public:
  AbortMarker();
  static const QString& Text();
};

}  // namespace plat
