#pragma once
// Writing ZIP archives of a whole folder.
#include <QString>

namespace plat::archive {

// Writes every file below `folder` (any depth, hidden files included, links
// followed) into a new archive at zipPath: one Deflate entry per file, named
// by its path relative to the folder with "/" separators, names stored as
// UTF-8 and flagged so; no entries for folders. A file already at zipPath is
// deleted first. The archive is written under a temporary name and renamed
// into place when complete, so zipPath never holds a partial archive.
// FileError on any failure (the old file cannot be deleted, the folder cannot
// be read, a file cannot be read, the archive cannot be written); afterwards
// nothing is left at zipPath.
void ZipDirectoryContents(const QString& zipPath, const QString& folder);

}  // namespace plat::archive
