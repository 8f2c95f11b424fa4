// Whole-folder operations: emptying a working folder and copying a folder tree.
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/fs/Files.h"

namespace plat::fs {
namespace {

namespace stdfs = std::filesystem;

stdfs::path ToPath(const QString& path) { return stdfs::path(QFile::encodeName(path).toStdString()); }

QString FromPath(const stdfs::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The entries of one folder, hidden ones included, read before any is changed.
std::vector<stdfs::path> ListEntries(const stdfs::path& folder) {
  std::vector<stdfs::path> entries;
  std::error_code ec;
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  return entries;
}

void EmptyFolderPath(const stdfs::path& folder) {
  for (const stdfs::path& entry : ListEntries(folder)) {
    std::error_code ec;
    // symlink_status: a link to a folder is removed as a link, its target untouched.
    if (stdfs::symlink_status(entry, ec).type() == stdfs::file_type::directory) EmptyFolderPath(entry);
    stdfs::remove(entry, ec);
  }
}

// `ancestors` holds the real paths of the folders being copied above this one,
// so that a link pointing back up the tree does not recurse forever.
void CopyTree(const stdfs::path& src, const stdfs::path& dst, std::vector<stdfs::path>& ancestors) {
  std::error_code ec;
  const stdfs::path real = stdfs::canonical(src, ec);
  if (ec || std::find(ancestors.begin(), ancestors.end(), real) != ancestors.end()) return;
  ancestors.push_back(real);
  stdfs::create_directories(dst, ec);
  for (const stdfs::path& entry : ListEntries(src)) {
    const stdfs::file_status status = stdfs::status(entry, ec);
    const stdfs::path target = dst / entry.filename();
    if (stdfs::is_directory(status)) {
      CopyTree(entry, target, ancestors);
    } else if (stdfs::is_regular_file(status)) {
      CopyFileReplace(FromPath(entry), FromPath(target));
    }
  }
  ancestors.pop_back();
}

}  // namespace

void EmptyFolder(const QString& folder) {
  if (!DirectoryExists(folder)) return;
  EmptyFolderPath(ToPath(folder));
}

void CopyFolderTree(const QString& src, const QString& dst) {
  if (!DirectoryExists(src) || dst.isEmpty()) return;
  std::vector<stdfs::path> ancestors;
  CopyTree(ToPath(src), ToPath(dst), ancestors);
}

}  // namespace plat::fs
