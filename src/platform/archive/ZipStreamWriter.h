#pragma once
// Writes a ZIP archive front to back, one file entry after the other: stored
// entries go in at the speed of a file copy (large reads and writes, the
// checksum taken on the way), flushed to the disk a few MiB at a time so that
// other programs' flushes never wait behind the whole archive; the others are
// deflated. ZIP64 records are added where a size or an offset
// needs them, so entries and archives beyond 4 GiB are read by every tool.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace plat::archive {

class ZipStreamWriter {
 public:
  // Writes into `fd`, an empty file open for writing, which the writer takes
  // over (Finish or the destructor closes it); failures name `shownPath`
  // ("Cannot create file ...", the archive's final name). -1 raises the
  // FileError of a file that cannot be created, from errno.
  ZipStreamWriter(int fd, const QString& shownPath);
  ~ZipStreamWriter();
  ZipStreamWriter(const ZipStreamWriter&) = delete;
  ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

  // Adds the file at `filePath` as entry `name` ("/" separators; flagged as
  // UTF-8 when it is not plain ASCII), stamped with the file's modification
  // time. FileError when the file cannot be read, changes its size while it
  // is read, or the archive cannot be written.
  void AddFile(const QString& name, const QString& filePath, bool stored);

  // Adds a stored entry of `size` bytes whose bytes from `headSize` on are
  // read from `fd` at that offset now; the first headSize bytes follow with
  // WriteStoredHead (a file whose first page changes after the copy goes in
  // without being read twice). `mtime` stamps the entry. `ready`, when
  // given, is asked before bytes up to an offset are read and waits until
  // they are in the file (it follows a file still being written); false
  // means they never come. With `restSumGiven` the checksum of the bytes
  // from headSize on comes with the head, from a caller that reads them
  // anyway: where the kernel copies them, nothing here reads them again.
  using Ready = std::function<bool(qint64 end)>;
  void AddStoredWithLaterHead(const QString& name, int fd, qint64 size, qint64 headSize, qint64 mtime,
                              const Ready& ready = {}, bool restSumGiven = false);
  // The first bytes of the entry added last by AddStoredWithLaterHead,
  // exactly headSize of them, and the checksum of the rest where it was to
  // be given. A given checksum that differs from the bytes this writer read
  // itself is a file that changed while it was archived.
  void WriteStoredHead(const QByteArray& head, std::optional<quint32> restCrc = std::nullopt);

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
  void FlushStep();
  void CopyStored(int in, Entry& entry, qint64 start = 0, const Ready& ready = {});
  // Bytes [from, to) of fd copied by the kernel, the checksum taken beside
  // (unless `sum` is false); false (nothing written) when the kernel cannot
  // copy between these files.
  bool KernelCopy(int fd, qint64 from, qint64 to, Entry& entry, const Ready& ready, bool sum);
  Entry StartEntry(const QString& name, bool stored, quint64 size, qint64 mtime);
  void CopyDeflated(int in, Entry& entry);
  QByteArray LocalHeader(const Entry& entry) const;
  QByteArray CentralHeader(const Entry& entry) const;
  // Raises the FileError of the archive: `reason` for the log, the cause in
  // the operator's words (from the error number where there is one) to show.
  [[noreturn]] void Fail(const QString& reason, int systemError = 0) const;
  [[noreturn]] void FailSystem() const;  // Fail with errno and its text

  QString m_shownPath;
  // The entry whose head is still to come: its index, the head's length, the
  // checksum of the rest.
  qint64 m_pendingHead = -1;
  qint64 m_headSize = 0;
  quint32 m_restCrc = 0;
  bool m_restCrcTaken = false;  // m_restCrc was taken from the bytes copied
  int m_fd = -1;
  quint64 m_offset = 0;     // bytes written so far
  quint64 m_flushedTo = 0;  // on the disk up to here
  std::vector<Entry> m_entries;
  QByteArray m_buffer;  // the copy's read buffer
};

}  // namespace plat::archive
