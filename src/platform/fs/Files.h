#pragma once
// Files and folders as the program uses them. Paths use "/"; links are
// followed except where a function says otherwise. Only ReadWholeFile and
// WriteWholeFile raise (FileError); the others report through their result or
// not at all, as their callers ignore failures.
#include <QByteArray>
#include <QString>

namespace plat::fs {

// A regular file (links followed): false for a folder or a dangling link.
bool FileExists(const QString& path);
// A folder (links followed).
bool DirectoryExists(const QString& path);
// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const QString& path);
// Removes a file or a link itself, never a folder; true when it was removed.
bool DeleteFile(const QString& path);
// Copies src to dst, replacing dst if present: the copy is written to a temporary
// name beside dst and renamed over it, so dst is either the old or the whole new
// file. False when src cannot be read or dst cannot be written.
bool CopyFileReplace(const QString& src, const QString& dst);

// Deletes everything inside the folder, hidden entries included, and keeps the
// folder. Links are removed themselves, never followed. Entries that cannot be
// removed stay; nothing is reported. An empty or missing folder does nothing.
void EmptyFolder(const QString& folder);
// Copies every file and subfolder of src into dst (created when missing),
// replacing files of the same name; files only in dst stay. Links to folders
// are followed (a link back into the tree being copied is skipped); entries
// that are neither files nor folders are skipped. A missing src does nothing.
void CopyFolderTree(const QString& src, const QString& dst);

// Size in bytes, or -1 for a missing path or a folder.
qint64 FileSize(const QString& path);
// FileError "Cannot open file "<path>". <reason>" when it cannot be read.
QByteArray ReadWholeFile(const QString& path);
// Creates or replaces the file atomically. FileError "Cannot create file "<path>".
// <reason>" when it cannot be written.
void WriteWholeFile(const QString& path, const QByteArray& data);

// The part after the last "/" ("\" and ":" are ordinary characters of a name).
QString ExtractFileName(const QString& path);
// Replaces the extension (from the last "." of the name) with ext, which
// brings its own dot; appends ext when the name has none.
QString ChangeFileExt(const QString& path, const QString& ext);

}  // namespace plat::fs
