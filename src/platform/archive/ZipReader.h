#pragma once
// Reading ZIP archives: the entry names and extraction into a folder.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/base/AppException.h"

struct zip;

class QTemporaryFile;

namespace plat::archive {

// Why an extraction stopped; the message keeps the library's own text for the error log.
class ExtractError : public FileError {
 public:
  enum class Reason {
    Damaged,   // an entry cannot be read: bad data, checksum, truncated archive
    Oversize,  // an entry gives more bytes than the archive declares for it
    Write,     // the file cannot be written below the destination (disk full, rights)
  };
  ExtractError(Reason reason, const QString& entry, const QString& message)
      : FileError(message), m_reason(reason), m_entry(entry) {}
  Reason Why() const noexcept { return m_reason; }
  const QString& Entry() const noexcept { return m_entry; }

 private:
  Reason m_reason;
  QString m_entry;
};

class ZipReader {
 public:
  // False for a file that is no complete ZIP archive (no end-of-central-
  // directory record, inconsistent directory). FileError when the file
  // cannot be opened or read at all.
  static bool IsValid(const QString& path);

  // Reads the directory of the archive; FileError when the file cannot be
  // opened or is no valid archive.
  explicit ZipReader(const QString& path);
  // The archive's reader after one reading of its directory; nullopt where
  // IsValid answers false. FileError when the file cannot be opened or read.
  static std::optional<ZipReader> OpenIfValid(const QString& path);

  int FileCount() const { return int(m_names.size()); }
  // The name as stored (see DecodeEntryName), in archive order.
  QString FileName(int i) const { return m_names.value(i); }
  // True for a symbolic-link entry, which the extraction skips.
  bool IsLink(int i) const { return m_symlink.value(i); }
  // The entry's size once extracted as the directory states it; -1 when unknown.
  qint64 DeclaredSize(int i) const { return m_sizes.value(i, -1); }
  // The sum of the entries' sizes once extracted, as the directory states
  // them; -1 when that sum, or one size, does not fit in 63 bits (a directory
  // that lies: a sum that wrapped would pass any free-space check).
  qint64 UncompressedSize() const { return m_uncompressed; }

  // Writes every file entry below destDir, creating the folders its name
  // holds; an existing file of that name is replaced. Entries whose names
  // could leave destDir (absolute, drive letter, "." or ".." components) and
  // symbolic-link entries are skipped; each file is written to a temporary
  // name and renamed into place. The bytes of each entry are counted while
  // they come, and no read asks for more than one byte past what the entry
  // still has to give: an entry never writes more than the archive declares
  // for it, so UncompressedSize() bounds what the whole extraction writes.
  // The files are work copies: they are not flushed to the disk one by one
  // (whoever keeps one flushes it).
  // ExtractError when an entry cannot be read, gives more than its declared
  // size, or cannot be written; files already extracted stay.
  // A stored entry whose place in the archive its records give alike
  // (StoredEntryPlaces.h) is copied straight from the archive, its checksum
  // verified as libzip verifies it.
  void ExtractZipFile(const QString& destDir) const;

  // Whether stored entries are copied straight from the archive (the
  // default) or all read through libzip; the previous setting. For tests
  // that hold the two against each other.
  static bool SetDirectStoredReads(bool direct);
  // How many entries this process has copied straight from their archives.
  static qint64 DirectStoredEntries();

 private:
  ZipReader() = default;
  void ReadDirectory(zip* archive);
  // Renames a fully written temporary file over the entry's final name.
  static void PlaceExtracted(QTemporaryFile& out, const QString& finalPath, const QString& name);

  QString m_path;
  QStringList m_names;
  QList<bool> m_symlink;
  QList<qint64> m_sizes;  // declared uncompressed size of each entry; -1 unknown
  qint64 m_uncompressed = 0;
};

}  // namespace plat::archive
