#pragma once
// Writing ZIP archives of a whole folder.
#include <QString>
#include <functional>

#include "platform/archive/ZipStreamWriter.h"

namespace plat::archive {

// Writes every file below `folder` (any depth, hidden files included, links
// followed) into a new archive at zipPath: one Deflate entry per file, named
// by its path relative to the folder with "/" separators, names stored as
// UTF-8 and flagged so; no entries for folders. The archive is written under
// PartialArchivePath(zipPath), flushed to the disk and only then renamed over
// zipPath (the folder's entry flushed too): a file already at zipPath stays
// as it was until the new archive is whole and on the disk, and zipPath never
// holds a partial archive, not even after a power cut. FileError on any
// failure (the folder or one of its files cannot be read, the archive cannot
// be written or flushed); afterwards zipPath is as before and no partial
// file is left beside it.
// `stored`, when given, names the entries (by their relative name) kept
// without compression (method "store"): files that do not compress, such as
// encrypted ones, go in at the speed of a copy.
void ZipDirectoryContents(const QString& zipPath, const QString& folder,
                          const std::function<bool(const QString& name)>& stored = {});

// The same archive filled by `fill`, which adds the entries in their order:
// written under PartialArchivePath(zipPath), flushed, renamed over zipPath.
// Whatever `fill` throws passes on, and then zipPath is as it was.
void WriteZipArchive(const QString& zipPath, const std::function<void(ZipStreamWriter& writer)>& fill);

// Adds every file below `folder` as ZipDirectoryContents does, each name
// prefixed with `prefix` (e.g. "Print/"); `stored` sees the prefixed name.
void AddFolderContents(ZipStreamWriter& writer, const QString& folder, const QString& prefix,
                       const std::function<bool(const QString& name)>& stored = {});

// The name an archive is written under until it is whole: zipPath +
// ".zoravin-partial", a name no other program uses.
QString PartialArchivePath(const QString& zipPath);

// Removes from `folder` what an interrupted ZipDirectoryContents left there:
// files named "*.zoravin-partial" and the "*.zoravin-partial.XXXXXX" work
// files that earlier versions wrote. Returns how many were removed.
int RemovePartialArchives(const QString& folder);

}  // namespace plat::archive
