#pragma once
// Reading ZIP archives: the entry names and extraction into a folder.
#include <QString>
#include <QStringList>

namespace plat::archive {

class ZipReader {
 public:
  // False for a file that is no complete ZIP archive (no end-of-central-
  // directory record, inconsistent directory). FileError when the file
  // cannot be opened or read at all.
  static bool IsValid(const QString& path);

  // Reads the directory of the archive; FileError when the file cannot be
  // opened or is no valid archive.
  explicit ZipReader(const QString& path);

  int FileCount() const { return int(m_names.size()); }
  // The name as stored (see DecodeEntryName), in archive order.
  QString FileName(int i) const { return m_names.value(i); }
  // The sum of the entries' sizes once extracted, as the directory states them.
  qint64 UncompressedSize() const { return m_uncompressed; }

  // Writes every file entry below destDir, creating the folders its name
  // holds; an existing file of that name is replaced. Entries whose names
  // could leave destDir (absolute, drive letter, "." or ".." components) and
  // symbolic-link entries are skipped; each file is written to a temporary
  // name and renamed into place. FileError when an entry cannot be read or
  // written.
  void ExtractZipFile(const QString& destDir) const;

 private:
  QString m_path;
  QStringList m_names;
  QList<bool> m_symlink;
  qint64 m_uncompressed = 0;
};

}  // namespace plat::archive
