#pragma once
// The one exception family of the program. Every failure that crosses a routine
// boundary is one of these; handlers that must catch "anything" catch
// std::exception.
#include <QByteArray>
#include <QString>
#include <exception>

namespace plat {

class AppException : public std::exception {
 public:
  explicit AppException(const QString& message);
  const char* what() const noexcept override { return m_utf8.constData(); }
  const QString& Message() const noexcept { return m_message; }

 private:
  QString m_message;
  QByteArray m_utf8;
};

// Database engine failures: the text carries the engine's own message.
class DbError : public AppException {
 public:
  explicit DbError(const QString& message, int engineCode = 0) : AppException(message), m_code(engineCode) {}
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

class NetError : public AppException {
 public:
  using AppException::AppException;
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
