#pragma once
// Writing ZIP archives of a whole folder.
#include <QString>
#include <functional>

#include "platform/archive/ZipStreamWriter.h"

namespace plat::archive {

// Writes every file below `folder` (any depth, hidden files included, links
// followed) into a new archive at zipPath: one Deflate entry per file, named
// by its path relative to the folder with "/" separators, names stored as
// UTF-8 and flagged so; no entries for folders. The archive is written as
// WriteZipArchive writes it. FileError on any failure (the folder or one of
// its files cannot be read, the archive cannot be written or flushed, its
// name is another account's); afterwards zipPath is as before and no partial
// file is left beside it.
// `stored`, when given, names the entries (by their relative name) kept
// without compression (method "store"): files that do not compress, such as
// encrypted ones, go in at the speed of a copy.
void ZipDirectoryContents(const QString& zipPath, const QString& folder,
                          const std::function<bool(const QString& name)>& stored = {});

// The archive filled by `fill`, which adds the entries in their order. It is
// written into a new file of mode 0600 beside zipPath under a name of this
// run alone (zipPath's name + ".zoravin-partial." + six random letters or
// digits, made with O_EXCL and never through a link, plat::fs::CreateNewFile),
// flushed to the disk and only then renamed over zipPath (the folder's entry
// flushed too): a file already at zipPath stays as it was until the new
// archive is whole and on the disk, zipPath never holds a partial archive,
// not even after a power cut, and a link at zipPath is replaced, never
// followed; a name another account holds is not replaced (FileError, shown
// as plat::fs::NameOfAnotherAccountText). Whatever `fill` throws passes on,
// and then zipPath is as it was.
void WriteZipArchive(const QString& zipPath, const std::function<void(ZipStreamWriter& writer)>& fill);

// Adds every file below `folder` as ZipDirectoryContents does, each name
// prefixed with `prefix` (e.g. "Print/"); `stored` sees the prefixed name.
void AddFolderContents(ZipStreamWriter& writer, const QString& folder, const QString& prefix,
                       const std::function<bool(const QString& name)>& stored = {});

// The name earlier versions wrote an archive under until it was whole:
// zipPath + ".zoravin-partial".
QString PartialArchivePath(const QString& zipPath);

// Removes from `folder` what a backup that ended midway (killed, cut off)
// left there and no run uses any more: partial archives ("*.zoravin-partial"
// and "*.zoravin-partial.XXXXXX") and the staging folders backups make beside
// their archives (".T_Zip-" + letters or digits), only where they are this
// account's own (plat::fs::RemoveEndedRunsLeftovers). Returns how many were removed.
int RemovePartialArchives(const QString& folder);

}  // namespace plat::archive
