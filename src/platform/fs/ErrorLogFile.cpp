#include "platform/fs/ErrorLogFile.h"

#include <QFile>
#include <mutex>

#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace plat::fs {
namespace {

// The line as UTF-16 little-endian, whatever the host byte order.
QByteArray EncodeEntry(const QString& line) {
  QByteArray bytes;
  bytes.reserve((line.size() + 1) * 2);
  for (const QChar c : line) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

}  // namespace

void AppendErrorLogLine(const QString& errorLogFolder, const QString& line) noexcept {
  try {
    const QByteArray entry = EncodeEntry(line);
    // One writer at a time in the process: open, append, close.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (!DirectoryExists(errorLogFolder)) ForceDirectories(errorLogFolder);
    QString path = errorLogFolder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Clock::Today()) + QStringLiteral(".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    // The byte-order mark opens the file, once; it goes out with the first entry in one write.
    file.write(file.size() == 0 ? QByteArray("\xFF\xFE", 2) + entry : entry);
  } catch (...) {
    // The error log never adds a failure of its own.
  }
}

}  // namespace plat::fs
