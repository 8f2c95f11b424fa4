#include "app/DataFolderRoom.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <cerrno>

#include "book/BookReplacement.h"
#include "platform/fs/WriteFailure.h"

namespace app {
namespace {

QString Size(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + " MB"; }

// The bytes of every file below `folder`.
qint64 BytesBelow(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) total += it.nextFileInfo().size();
  return total;
}

}  // namespace

QString RoomReservePath(const QString& folder) { return folder + QStringLiteral("/.room-reserve"); }

void KeepRoomReserve(const QString& folder) {
  const QString path = RoomReservePath(folder);
  if (QFileInfo(path).size() == kRoomReserveBytes) return;
  const QStorageInfo storage(folder);
  if (!storage.isValid() || storage.bytesAvailable() < 2 * kRoomReserveBytes) return;
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Blocks of its own, not a hole: the room is taken now and given back later.
  const bool made = ::posix_fallocate(fd, 0, kRoomReserveBytes) == 0;
  ::close(fd);
  if (!made) ::unlink(name.constData());
}

qint64 GiveUpRoomReserve(const QString& folder) {
  const QString path = RoomReservePath(folder);
  const qint64 bytes = QFileInfo(path).size();
  return QFile::remove(path) ? bytes : 0;
}

bool DataFolderHasNoRoom(const QString& folder) {
  return plat::fs::FolderWriteFailure(folder) == plat::fs::WriteFailureCause(ENOSPC);
}

namespace {

// The program's own files in the folder that may be deleted, one line each with its size.
QStringList OwnFilesToFree(const QString& folder) {
  QStringList lines;
  for (const QString& kept : data::KeptBooks()) {
    lines << QStringLiteral("【%1】 %2").arg(QFileInfo(kept).fileName(), Size(QFileInfo(kept).size()));
  }
  const qint64 staged = BytesBelow(folder + QStringLiteral("/T_Zip"));
  if (staged > 0) lines << QStringLiteral("临时文件夹【T_Zip】中的文件 %1").arg(Size(staged));
  // The newest backup stays: the older ones can go.
  QFileInfoList backups = QDir(folder + QStringLiteral("/自动备份数据"))
                              .entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
  if (backups.size() > 1) {
    backups.removeFirst();
    qint64 bytes = 0;
    for (const QFileInfo& backup : backups) bytes += backup.size();
    lines << QStringLiteral("【自动备份数据】中较早的 %1 份备份 %2").arg(backups.size()).arg(Size(bytes));
  }
  return lines;
}

// `head` with the room left for its %1, then the program's own files that may go.
QString WithOwnFiles(const QString& head, const QString& folder) {
  const QStorageInfo storage(folder);
  QString text = head.arg(Size(storage.isValid() ? std::max<qint64>(storage.bytesAvailable(), 0) : 0));
  const QStringList lines = OwnFilesToFree(folder);
  if (!lines.isEmpty()) {
    text += QStringLiteral("\n本软件的这些文件可以删除，以腾出空间：\n") + lines.join(QLatin1Char('\n'));
  }
  return text;
}

const QString kBookOpensText = QStringLiteral(
    "数据文件夹所在的磁盘空间已满（可用 "
    "%1）：可以查看数据，也可以备份到其他磁盘，但腾出空间之前保存会失败！");
const QString kBookDoesNotOpenText = QStringLiteral(
    "数据文件夹所在的磁盘空间已满（可用 %1），本软件打不开数据文件：请先腾出至少 1 MB "
    "的空间，再启动本软件！");

}  // namespace

QString NoRoomNotice(const QString& folder) { return WithOwnFiles(kBookOpensText, folder); }

QString NoRoomToOpenText(const QString& folder) { return WithOwnFiles(kBookDoesNotOpenText, folder); }

}  // namespace app
