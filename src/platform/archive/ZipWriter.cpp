#include "platform/archive/ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/archive/ZipStreamWriter.h"
#include "platform/base/AppException.h"
#include "platform/fs/Durable.h"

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

}  // namespace

QString PartialArchivePath(const QString& zipPath) { return zipPath + QStringLiteral(".zoravin-partial"); }

int RemovePartialArchives(const QString& folder) {
  int removed = 0;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (IsPartialArchiveName(name) && QFile::remove(dir.filePath(name))) ++removed;
  }
  return removed;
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
  if (QFileInfo(zipPath).isDir()) Fail(zipPath, QStringLiteral("A folder has this name."));
  const QString partial = PartialArchivePath(zipPath);
  QFile::remove(partial);
  try {
    ZipStreamWriter writer(partial, zipPath);
    fill(writer);
    writer.Finish();
    // Replaces a file (or a link) of that name in one step; a link is replaced, never followed.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                            QFile::encodeName(zipPath).toStdString(), ec);
    if (ec) Fail(zipPath, QString::fromLocal8Bit(ec.message().c_str()));
  } catch (...) {
    QFile::remove(partial);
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
