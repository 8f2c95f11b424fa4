#pragma once
// The page size of the encrypted files. New files are written with 4 KiB
// pages; files of earlier versions (data files, backups, layout and upgrade
// files) have 1 KiB pages and open as they are. The size is not visible
// without the key, so a file is tried at the sizes it can have and the size
// that worked is remembered per path for the life of the process.
#include <QString>
#include <vector>

struct sqlite3;

namespace plat::db {

inline constexpr int kNewFilePageSize = 4096;
inline constexpr int kLegacyPageSize = 1024;

// The sizes to try on an existing file of fileSize bytes, in order: the one
// remembered for the path first, then the new size before the old one; a
// size that does not divide the file's length comes last (a damaged file).
std::vector<int> PageSizesToTry(const QString& path, qint64 fileSize);

// Notes the size a file opened with.
void RememberPageSize(const QString& path, int pageSize);

// The cipher page size of a schema ("main" or an attached one) of a keyed handle.
int CipherPageSize(sqlite3* db, const char* schema = "main");

}  // namespace plat::db
