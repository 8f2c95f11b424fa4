#include "platform/archive/ZipWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/archive/ZipStreamWriter.h"
#include "platform/base/AppException.h"
#include "platform/fs/Durable.h"
#include "platform/fs/NewEntries.h"

namespace plat::archive {
namespace {

[[noreturn]] void Fail(const QString& zipPath, const QString& reason) {
  throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(zipPath, reason));
}

// (relative name, full path) of every file below the folder, in name order.
std::vector<std::pair<QString, QString>> FilesBelow(const QString& folder) {
  std::vector<std::pair<QString, QString>> files;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.emplace_back(root.relativeFilePath(path), path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool IsPartialArchiveName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("\\.zoravin-partial(\\.[A-Za-z0-9]{6})?$"));
  return pattern.match(name).hasMatch();
}

// The folders backups stage in beside their archives: ".T_Zip-" and six
// random letters or digits (earlier versions: the process's number).
bool IsStagingFolderName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^\\.T_Zip-[A-Za-z0-9]{1,12}$"));
  return pattern.match(name).hasMatch();
}

// The archive's failure to be made, as ZipStreamWriter says it, from errno.
[[noreturn]] void CannotCreate(const QString& zipPath, int error) {
  errno = error;
  const ZipStreamWriter writer(-1, zipPath);  // raises
  Fail(zipPath, QStringLiteral("The file could not be created."));
}

}  // namespace

QString PartialArchivePath(const QString& zipPath) { return zipPath + QStringLiteral(".zoravin-partial"); }

int RemovePartialArchives(const QString& folder) {
  return plat::fs::RemoveEndedRunsLeftovers(
      folder, [](const QString& name) { return IsPartialArchiveName(name) || IsStagingFolderName(name); });
}

void AddFolderContents(ZipStreamWriter& writer, const QString& folder, const QString& prefix,
                       const std::function<bool(const QString& name)>& stored) {
  if (!QFileInfo(folder).isDir()) {
    throw FileError(QStringLiteral("Directory not found. \"%1\"").arg(folder));
  }
  for (const auto& [name, filePath] : FilesBelow(folder)) {
    writer.AddFile(prefix + name, filePath, stored && stored(prefix + name));
  }
}

void WriteZipArchive(const QString& zipPath, const std::function<void(ZipStreamWriter& writer)>& fill) {
  const QFileInfo target(zipPath);
  if (target.isDir()) Fail(zipPath, QStringLiteral("A folder has this name."));
  // A name of this run alone, made new and never through a link: whatever
  // another account put beside the archive is neither opened nor truncated.
  plat::fs::HeldEntry partial =
      plat::fs::CreateNewFile(target.absolutePath(), target.fileName() + QStringLiteral(".zoravin-partial."));
  if (!partial.Made()) CannotCreate(zipPath, partial.error);
  try {
    // The writer closes its own descriptor; this run holds the file until it has its name.
    ZipStreamWriter writer(::fcntl(partial.Fd(), F_DUPFD_CLOEXEC, 0), zipPath);
    fill(writer);
    writer.Finish();
    uid_t holder = 0;
    const int placed = plat::fs::PlaceFile(partial.Path(), zipPath, &holder);
    if (placed == EEXIST) {
      throw FileError(QStringLiteral("Cannot create file \"%1\". The name is held by account %2.")
                          .arg(zipPath)
                          .arg(holder),
                      plat::fs::NameOfAnotherAccountText(zipPath, holder));
    }
    if (placed != 0) CannotCreate(zipPath, placed);
  } catch (...) {
    ::unlink(QFile::encodeName(partial.Path()).constData());
    throw;
  }
  if (!plat::fs::SyncFolderOf(zipPath)) {
    Fail(zipPath, QStringLiteral("The folder could not be flushed to the disk."));
  }
}

void ZipDirectoryContents(const QString& zipPath, const QString& folder,
                          const std::function<bool(const QString& name)>& stored) {
  if (QFileInfo(zipPath).isDir()) Fail(zipPath, QStringLiteral("A folder has this name."));
  if (!QFileInfo(folder).isDir()) {
    throw FileError(QStringLiteral("Directory not found. \"%1\"").arg(folder));
  }
  WriteZipArchive(zipPath,
                  [&](ZipStreamWriter& writer) { AddFolderContents(writer, folder, QString(), stored); });
}

}  // namespace plat::archive
