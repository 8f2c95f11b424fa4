/*
 * Turns a failed write into a sentence for the operator. An error number goes through one table of
 * causes; where it is absent or misleading, a small trial write in the folder finds the cause, and
 * its own errno goes through the same table. An empty cause means that nothing wrong was found,
 * and the callers rely on that to choose their wording.
 */
#include "platform/fs/WriteFailure.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace plat::fs {

QString WriteFailureCause(int systemError) {
  switch (systemError) {
    case 0:
      return QString();
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘空间不足");
    case EROFS:
      return QStringLiteral("磁盘或文件夹为只读");
    case EACCES:
    case EPERM:
      return QStringLiteral("没有写入权限");
    case EFBIG:
      return QStringLiteral("文件大小超出系统限制");
    case EIO:
      return QStringLiteral("磁盘读写错误");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("文件夹不存在");
    case EBUSY:
    case ETXTBSY:
      return QStringLiteral("文件正被其他程序使用");
    case ENAMETOOLONG:
      return QStringLiteral("文件路径太长");
    default:
      return QStringLiteral("系统错误（错误码%1）").arg(systemError);
  }
}

QString FileWriteFailureText(const QString& path, int systemError) {
  QString cause = WriteFailureCause(systemError);
  // A file that could not be made in a folder that is there: the folder
  // says why (a full disk makes the library's temporary file fail so).
  if ((systemError == ENOENT || systemError == ENOTDIR) && QFileInfo(path).absoluteDir().exists()) {
    // A trial that succeeds gives an empty text; the cause already found from the error number
    // then stays.
    const QString folder = FolderWriteFailure(QFileInfo(path).absolutePath());
    if (!folder.isEmpty()) cause = folder;
  }
  if (cause.isEmpty()) {
    const QFileInfo info(path);
    // Only a file that exists can be called read-only; for one not there yet the folder is tried
    // instead.
    cause = info.exists() && !info.isWritable() ? QStringLiteral("文件为只读")
                                                : FolderWriteFailure(info.absolutePath());
  }
  if (cause.isEmpty()) return QStringLiteral("无法写入文件【%1】！").arg(QDir::toNativeSeparators(path));
  return QStringLiteral("无法写入文件【%1】：%2！").arg(QDir::toNativeSeparators(path), cause);
}

QString FolderWriteFailure(const QString& folder) {
  static std::atomic<int> serial{0};
  // The process id and a counter keep trials of several processes or threads apart, and O_EXCL
  // makes a name already taken fail instead of being written over.
  const QString probe =
      folder +
      QStringLiteral("/.write-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial.fetch_add(1));
  const QByteArray path = QFile::encodeName(probe);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return WriteFailureCause(errno);
  int failure = 0;
  if (::write(fd, "0", 1) != 1) failure = errno != 0 ? errno : EIO;
  // A delayed error may show only at fsync or close, so both count, and the first failure is kept.
  // EINVAL means the file system cannot sync such a file, which is no failed write.
  if (failure == 0 && ::fsync(fd) != 0 && errno != EINVAL) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  ::unlink(path.constData());
  return WriteFailureCause(failure);
}

// Compares the finished text, not an error number, so a quota used up (EDQUOT) is worded as a full
// disk too.
QString DataFolderNotWritableText(const QString& folder, const QString& cause) {
  // A folder on a full disk takes writes again once there is room: it is not
  // called unwritable.
  if (cause == WriteFailureCause(ENOSPC)) {
    return QStringLiteral("数据文件夹所在的磁盘空间已满：%1\n腾出空间之前不能保存数据").arg(folder);
  }
  return QStringLiteral("数据文件夹不能写入：%1\n原因：%2").arg(folder, cause);
}

}  // namespace plat::fs
