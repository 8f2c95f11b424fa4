#pragma once
// Making writes survive a power cut: a file's bytes, and a folder's list of
// names after a rename or a new file.
#include <QString>

namespace plat::fs {

// Flushes the file's contents to the disk. False when it cannot be opened or flushed.
bool SyncFile(const QString& path);
// Flushes the entry list of the folder that holds `path`. False on failure.
bool SyncFolderOf(const QString& path);

}  // namespace plat::fs
