#pragma once
// What `cp -r` of the data folder, or a FAT or exFAT stick mounted again on
// another computer, leaves of the files in it: each file another inode (hard
// links between them broken) and its times an hour later (vfat keeps local
// time: another time zone shifts every stamp). Only the files directly in
// the folder; subfolders stay as they are.
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

inline bool CopiedAnHourLater(const QString& folder) {
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QByteArray path = QFile::encodeName(file.absoluteFilePath());
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    QFile in(file.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    in.close();
    const QString copy = file.absoluteFilePath() + QStringLiteral(".copied");
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
      return false;
    out.close();
    const QByteArray copyPath = QFile::encodeName(copy);
    ::chmod(copyPath.constData(), st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec += 3600;
    times[1].tv_sec += 3600;
    if (::utimensat(AT_FDCWD, copyPath.constData(), times, 0) != 0) return false;
    if (::rename(copyPath.constData(), path.constData()) != 0) return false;
  }
  return true;
}

}  // namespace testsupport
