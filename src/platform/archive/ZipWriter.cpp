#include "platform/archive/ZipWriter.h"

#include <zip.h>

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

#include "platform/base/AppException.h"
#include "platform/fs/Durable.h"

namespace plat::archive {
namespace {

QString ErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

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

// An archive without entries: only the end-of-central-directory record
// (libzip writes no file at all for an archive without entries).
void WriteEmptyArchive(const QString& path, const QString& zipPath) {
  static const char kEmpty[22] = {'P', 'K', 5, 6};
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(kEmpty, sizeof kEmpty) != qint64(sizeof kEmpty) || !file.flush()) {
    Fail(zipPath, file.errorString());
  }
}

void WriteArchive(const QString& path, const QString& zipPath,
                  const std::vector<std::pair<QString, QString>>& files,
                  const std::function<bool(const QString& name)>& stored) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = ErrorText(&error);
    zip_error_fini(&error);
    Fail(zipPath, reason);
  }
  for (const auto& [name, filePath] : files) {
    zip_source_t* source = zip_source_file(zip, QFile::encodeName(filePath).constData(), 0, -1);
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = -1;
    if (source != nullptr) {
      index = zip_file_add(zip, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
    const zip_int32_t method = stored && stored(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), method, 0) < 0) {
      const QString reason = ErrorText(zip_get_error(zip));
      zip_discard(zip);
      Fail(zipPath, filePath + QStringLiteral(": ") + reason);
    }
  }
  // The sources are read here; libzip writes its own work file beside `path`
  // ("<path>.XXXXXX") and renames it to `path`.
  if (zip_close(zip) < 0) {
    const QString reason = ErrorText(zip_get_error(zip));
    zip_discard(zip);
    Fail(zipPath, reason);
  }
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

void ZipDirectoryContents(const QString& zipPath, const QString& folder,
                          const std::function<bool(const QString& name)>& stored) {
  if (QFileInfo(zipPath).isDir()) Fail(zipPath, QStringLiteral("A folder has this name."));
  if (!QFileInfo(folder).isDir()) {
    throw FileError(QStringLiteral("Directory not found. \"%1\"").arg(folder));
  }
  const QString partial = PartialArchivePath(zipPath);
  QFile::remove(partial);
  try {
    const auto files = FilesBelow(folder);
    if (files.empty()) {
      WriteEmptyArchive(partial, zipPath);
    } else {
      WriteArchive(partial, zipPath, files, stored);
    }
    if (!plat::fs::SyncFile(partial))
      Fail(zipPath, QStringLiteral("The archive could not be flushed to the disk."));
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

}  // namespace plat::archive
