#pragma once
// Writes a ZIP archive front to back, one file entry after the other: stored
// entries go in at the speed of a file copy (large reads and writes, the
// checksum taken on the way, the disk set to work while the copy goes on);
// the others are deflated. ZIP64 records are added where a size or an offset
// needs them, so entries and archives beyond 4 GiB are read by every tool.
#include <QByteArray>
#include <QString>
#include <vector>

namespace plat::archive {

class ZipStreamWriter {
 public:
  // Creates (or truncates) the file at `path`. FileError when it cannot.
  explicit ZipStreamWriter(const QString& path);
  ~ZipStreamWriter();
  ZipStreamWriter(const ZipStreamWriter&) = delete;
  ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

  // Adds the file at `filePath` as entry `name` ("/" separators; flagged as
  // UTF-8 when it is not plain ASCII), stamped with the file's modification
  // time. FileError when the file cannot be read, changes its size while it
  // is read, or the archive cannot be written.
  void AddFile(const QString& name, const QString& filePath, bool stored);

  // Writes the central directory and the end records, flushes the archive to
  // the disk and closes it. FileError on failure. Without Finish the file is
  // no archive (the caller removes it).
  void Finish();

 private:
  struct Entry {
    QByteArray name;
    bool utf8 = false;
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
    quint64 offset = 0;  // of the local header
    bool zip64 = false;  // the local header carries ZIP64 sizes
  };

  void Write(const char* data, qint64 size);
  void WriteAt(quint64 offset, const QByteArray& bytes);
  void StartWriteback();
  void CopyStored(int in, Entry& entry);
  void CopyDeflated(int in, Entry& entry);
  QByteArray LocalHeader(const Entry& entry) const;
  QByteArray CentralHeader(const Entry& entry) const;
  [[noreturn]] void Fail(const QString& reason) const;

  QString m_path;
  int m_fd = -1;
  quint64 m_offset = 0;     // bytes written so far
  quint64 m_flushedTo = 0;  // writeback started up to here
  std::vector<Entry> m_entries;
  QByteArray m_buffer;  // the copy's read buffer
};

}  // namespace plat::archive
