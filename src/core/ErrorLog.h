#pragma once
// The daily error log: AppBaseDir + "/ErrorLog/<yyyy-mm-dd>.txt", UTF-16LE,
// one line per failure:
//   "[yyyy-mm-dd hh:mm:ss] [<code>] [0_<a>_<b>] <text>\r\n"
// the file opened by one U+FEFF. Nothing reads these files back; they are
// for the operator and support.
#include <QString>
#include <exception>

namespace core {

// Error codes of the shared helpers.
inline const QString kErrorCodeSelect = QStringLiteral("A_10000");
inline const QString kErrorCodeInsert = QStringLiteral("A_10001");
inline const QString kErrorCodeUpdate = QStringLiteral("A_10002");
inline const QString kErrorCodeDelete = QStringLiteral("A_10003");

// Appends one line; a and b are the two context numbers. Callable on any
// thread; lines of concurrent calls never interleave. Never raises: a line
// that cannot be written (no program folder known, folder or file not
// writable) is dropped.
void WriteErrorLog(const QString& code, const QString& text, int a = -1, int b = 0) noexcept;

// Inside a catch block: the line of the exception being handled, under `code`:
// its message for a std::exception, "unknown failure" for anything else, no
// line for a deliberate abort (IsAbortMarker). Outside a catch block it writes
// nothing. Never raises.
void WriteCaughtErrorLog(const QString& code, int a = -1, int b = 0) noexcept;

// The folder the lines go to, ending with "/".
QString ErrorLogFolder();

// The message of a caught exception as the log sees it.
QString ExceptionText(const std::exception& e);

// What the operator reads for a failure whose thrower gave no words of the
// program's own.
inline const QString kUnexpectedFailureText = QStringLiteral("发生了意外的错误，原因已写入错误日志！");

// The cause of a caught exception as the operator reads it after "详细信息：":
// the thrower's own words (plat::AppException::Shown) where it gave them,
// else the message when it is in Chinese, else kUnexpectedFailureText (the
// caller writes the message to the error log).
QString ShownText(const std::exception& e);

// True for the deliberate abort of a routine that has already set its result
// ("自定义异常处理"): such an abort writes no error-log line.
bool IsAbortMarker(const std::exception& e);

}  // namespace core
