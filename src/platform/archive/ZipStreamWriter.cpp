/*
 * Writes a ZIP archive to an open descriptor, with ZIP64 records where sizes, offsets or the entry
 * count need them. An entry gets a provisional local header, then its bytes, stored or deflated,
 * and the header is rewritten in place once checksum and sizes are known; Finish adds the
 * directory built from the collected entries, syncs and closes. An entry added with a later head
 * leaves a gap that WriteStoredHead must fill before the next such entry or Finish. The methods
 * share m_offset, the append position, which must agree with the descriptor's own offset whenever
 * Write runs.
 */
#include "platform/archive/ZipStreamWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/archive/Crc32.h"
#include "platform/base/AppException.h"
#include "platform/base/OperatorWords.h"
#include "platform/fs/WriteFailure.h"

namespace plat::archive {
namespace {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kLocator64Signature = 0x07064b50;
// In a 32-bit field this value means that the true one stands in a ZIP64 record, so a real value
// equal to it needs ZIP64 as well. Hence the comparisons with >= below.
constexpr quint64 kMax32 = 0xffffffffULL;
constexpr quint16 kMethodStore = 0;
constexpr quint16 kMethodDeflate = 8;
constexpr quint16 kVersion = 20;    // 2.0: Deflate
constexpr quint16 kVersion64 = 45;  // 4.5: ZIP64 records
constexpr quint16 kMadeByUnix = 3 << 8;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr qint64 kChunk = 1 << 20;
// The archive goes to the disk a step at a time (FlushStep).
constexpr quint64 kFlushStep = 8ULL << 20;

// Low byte first, whatever the machine's own order; Put32 and Put64 build on this. The local
// signature 0x04034b50 comes out as the bytes 50 4b 03 04.
void Put16(QByteArray& out, quint16 v) {
  const char b[2] = {char(v & 0xff), char(v >> 8)};
  out.append(b, 2);
}
void Put32(QByteArray& out, quint32 v) {
  Put16(out, quint16(v & 0xffff));
  Put16(out, quint16(v >> 16));
}
void Put64(QByteArray& out, quint64 v) {
  Put32(out, quint32(v & kMax32));
  Put32(out, quint32(v >> 32));
}
quint32 Clip32(quint64 v) { return v >= kMax32 ? quint32(kMax32) : quint32(v); }

QString SystemText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The file's modification time as MS-DOS date and time (local time, 2 s steps, from 1980).
void DosStamp(time_t when, quint16& dosTime, quint16& dosDate) {
  std::tm t{};
  localtime_r(&when, &t);
  // tm_year counts from 1900, so 80 is the first year the format can hold; earlier times become
  // its first day at midnight. A time of 10:20:30 gives (10 << 11) | (20 << 5) | 15 = 21135.
  if (t.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;
    return;
  }
  dosTime = quint16((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  dosDate = quint16(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// What deflate may give for `size` bytes at most (zlib's own bound with a margin).
quint64 DeflateBound(quint64 size) { return size + (size >> 12) + (size >> 14) + (size >> 25) + 64; }

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to `size` bytes; fewer only at the end of the file. -1 on failure.
qint64 ReadFull(int fd, char* data, qint64 size) {
  // read may give less than asked before the end of the file. The copy loops take a short count as
  // the end, so it must not reach them for another reason.
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

// Takes over the descriptor, which Finish or the destructor closes. A negative one is reported
// through errno, so the caller must pass the result of its failed open on before errno changes.
ZipStreamWriter::ZipStreamWriter(int fd, const QString& shownPath) : m_shownPath(shownPath), m_fd(fd) {
  if (m_fd < 0) FailSystem();
}

// An archive given up before Finish is closed as it stands, without a central directory.
ZipStreamWriter::~ZipStreamWriter() {
  if (m_fd >= 0) ::close(m_fd);
}

void ZipStreamWriter::Fail(const QString& reason, int systemError) const {
  // The archive's name is the one the operator chose, or the folder he set
  // for backups: his own words in the detail.
  QString shown = fs::FileWriteFailureText(m_shownPath, systemError);
  // Replaced together with its brackets, so the same text elsewhere in the message stays
  // untouched.
  shown.replace(QStringLiteral("【") + m_shownPath + QStringLiteral("】"),
                QStringLiteral("【") + OperatorWords(m_shownPath) + QStringLiteral("】"));
  throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_shownPath, reason), shown);
}

void ZipStreamWriter::FailSystem() const {
  // Saved first, since building the message may change errno. For the same reason this must be
  // called right after the failing call.
  const int code = errno;
  Fail(SystemText(), code);
}

// Writes the whole range or throws; after a short write it goes on with the rest. m_offset grows
// by what was really written.
void ZipStreamWriter::Write(const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(m_fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailSystem();
    data += n;
    size -= n;
    m_offset += quint64(n);
  }
}

// pwrite moves neither the descriptor's offset nor m_offset, so a header or head can be patched
// without disturbing the append position.
void ZipStreamWriter::WriteAt(quint64 offset, const QByteArray& bytes) {
  if (::pwrite(m_fd, bytes.constData(), size_t(bytes.size()), off_t(offset)) != bytes.size()) {
    FailSystem();
  }
}

void ZipStreamWriter::FlushStep() {
  // Nothing happens until 8 MiB have gathered since the last flush. EINVAL is let pass below, as
  // fdatasync gives it for a descriptor that does not support syncing.
  if (m_offset - m_flushedTo < kFlushStep) return;
  // Flushed, not merely started: a flush of the disk's cache (a save's
  // commit, in this program or another) waits for every byte written before
  // it, so the archive never leaves more than a step unflushed for it to wait
  // behind. Left to the kernel, the whole archive would be written out in one
  // go, and a save made meanwhile would wait for all of it. The last step
  // goes with Finish.
  if (::fdatasync(m_fd) != 0 && errno != EINVAL) FailSystem();
  m_flushedTo = m_offset;
}

// Built once before the bytes and again after them. The length depends on the name and on zip64
// alone, and neither changes after StartEntry, so the second header fits exactly over the first.
QByteArray ZipStreamWriter::LocalHeader(const Entry& e) const {
  QByteArray out;
  Put32(out, kLocalSignature);
  Put16(out, e.zip64 ? kVersion64 : kVersion);
  Put16(out, e.utf8 ? kFlagUtf8 : 0);
  Put16(out, e.method);
  Put16(out, e.dosTime);
  Put16(out, e.dosDate);
  Put32(out, e.crc);
  Put32(out, e.zip64 ? quint32(kMax32) : quint32(e.compressed));
  Put32(out, e.zip64 ? quint32(kMax32) : quint32(e.size));
  Put16(out, quint16(e.name.size()));
  // The ZIP64 field takes 2 + 2 + 8 + 8 = 20 bytes. The size comes before the compressed size
  // there, the reverse of the 32-bit fields.
  Put16(out, e.zip64 ? 20 : 0);
  out.append(e.name);
  if (e.zip64) {
    Put16(out, 0x0001);
    Put16(out, 16);
    Put64(out, e.size);
    Put64(out, e.compressed);
  }
  return out;
}

QByteArray ZipStreamWriter::CentralHeader(const Entry& e) const {
  // A local header with ZIP64 sizes gets them here too, so both records agree.
  const bool bigSizes = e.zip64 || e.size >= kMax32 || e.compressed >= kMax32;
  // The offset may need ZIP64 by itself: a small entry that starts past 4 GiB keeps its 32-bit
  // sizes and gets an extra field with 8 bytes of offset. Readers take the values in fixed order
  // and expect just those whose 32-bit field is full.
  const bool bigOffset = e.offset >= kMax32;
  QByteArray extra;
  if (bigSizes || bigOffset) {
    Put16(extra, 0x0001);
    Put16(extra, quint16((bigSizes ? 16 : 0) + (bigOffset ? 8 : 0)));
    if (bigSizes) {
      Put64(extra, e.size);
      Put64(extra, e.compressed);
    }
    if (bigOffset) Put64(extra, e.offset);
  }
  const quint16 version = extra.isEmpty() ? kVersion : kVersion64;
  QByteArray out;
  Put32(out, kCentralSignature);
  Put16(out, kMadeByUnix | version);
  Put16(out, version);
  Put16(out, e.utf8 ? kFlagUtf8 : 0);
  Put16(out, e.method);
  Put16(out, e.dosTime);
  Put16(out, e.dosDate);
  Put32(out, e.crc);
  Put32(out, bigSizes ? quint32(kMax32) : quint32(e.compressed));
  Put32(out, bigSizes ? quint32(kMax32) : quint32(e.size));
  Put16(out, quint16(e.name.size()));
  Put16(out, quint16(extra.size()));
  Put16(out, 0);                       // comment
  Put16(out, 0);                       // disk
  Put16(out, 0);                       // internal attributes
  Put32(out, quint32(0100644) << 16);  // a regular file, rw-r--r--
  Put32(out, Clip32(e.offset));
  out.append(e.name);
  out.append(extra);
  return out;
}

void ZipStreamWriter::AddFile(const QString& name, const QString& filePath, bool stored) {
  const int in = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(QStringLiteral("%1: %2").arg(filePath, SystemText()));
  FdCloser closer{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) Fail(QStringLiteral("%1: %2").arg(filePath, SystemText()));
  ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

  Entry entry = StartEntry(name, stored, quint64(st.st_size), st.st_mtime);
  if (stored) {
    CopyStored(in, entry);
  } else {
    CopyDeflated(in, entry);
  }
  // The header's length and its ZIP64 choice rest on the size fstat gave, so a file that grew or
  // shrank during the copy is refused.
  if (entry.size != quint64(st.st_size)) {
    Fail(QStringLiteral("%1: the file changed while it was archived").arg(filePath));
  }
  // The header again, now with the checksum and the sizes; its length is unchanged.
  WriteAt(entry.offset, LocalHeader(entry));
  m_entries.push_back(entry);
}

ZipStreamWriter::Entry ZipStreamWriter::StartEntry(const QString& name, bool stored, quint64 size,
                                                   qint64 mtime) {
  Entry entry;
  entry.name = name.toUtf8();
  // The two are equal just for a pure ASCII name. An "é" becomes two UTF-8 bytes, which read back
  // as two Latin-1 characters, and the flag is set.
  entry.utf8 = name != QString::fromLatin1(entry.name);
  entry.method = stored ? kMethodStore : kMethodDeflate;
  DosStamp(time_t(mtime), entry.dosTime, entry.dosDate);
  entry.size = size;
  entry.compressed = stored ? size : 0;
  // Chosen before the deflated size is known, so the upper bound decides. A file just under 4 GiB
  // may get ZIP64 fields it turns out not to need, but the header never has to grow.
  entry.zip64 = (stored ? size : DeflateBound(size)) >= kMax32;
  entry.offset = m_offset;
  const QByteArray header = LocalHeader(entry);
  Write(header.constData(), header.size());
  if (m_buffer.isEmpty()) m_buffer.resize(kChunk);
  return entry;
}

// Writes the header, leaves a gap of headSize bytes and copies the rest of fd behind it. The
// source may still be growing: ready(end) is asked before the bytes up to end are read, and a
// false answer fails the archive. With restSumGiven the caller promises the rest's checksum to
// WriteStoredHead.
void ZipStreamWriter::AddStoredWithLaterHead(const QString& name, int fd, qint64 size, qint64 headSize,
                                             qint64 mtime, const Ready& ready, bool restSumGiven) {
  // The fields for a waiting head hold one entry at a time.
  if (m_pendingHead >= 0) Fail(QStringLiteral("an entry still waits for its first bytes"));
  headSize = std::min(headSize, size);
  Entry entry = StartEntry(name, true, quint64(size), mtime);
  // Room for the head: the file grows over it, written later in place.
  m_offset += quint64(headSize);
  if (::lseek(m_fd, off_t(m_offset), SEEK_SET) < 0) FailSystem();
  // Never asked for more than the file will hold.
  Ready bounded;
  // The lambda refers to ready itself, so bounded must not outlive this call.
  if (ready) bounded = [&ready, size](qint64 end) { return ready(std::min(end, size)); };
  m_restCrcTaken = !restSumGiven;
  // A false answer comes after the first step and before a byte is copied, so the buffered copy
  // can start at the same m_offset.
  if (!KernelCopy(fd, headSize, size, entry, bounded, !restSumGiven)) {
    // Not between these file systems: through the buffer, checksum on the way.
    if (::lseek(fd, off_t(headSize), SEEK_SET) < 0) FailSystem();
    CopyStored(fd, entry, headSize, bounded);
    m_restCrcTaken = true;
  }
  // Up to here the entry's size is that of the rest alone; the head is added below.
  if (entry.size != quint64(size - headSize)) Fail(QStringLiteral("the file changed while it was archived"));
  m_restCrc = entry.crc;
  entry.size = entry.compressed = quint64(size);
  m_headSize = headSize;
  // An index and not a pointer, because m_entries may move in memory when more files are added
  // before the head comes.
  m_pendingHead = qint64(m_entries.size());
  m_entries.push_back(entry);
}

bool ZipStreamWriter::KernelCopy(int fd, qint64 from, qint64 to, Entry& entry, const Ready& ready, bool sum) {
  // The kernel copies the bytes while another thread reads them for the
  // checksum: the bytes never pass through a buffer of this process twice.
  loff_t in = from;
  // Both positions are passed to the kernel by address, so the descriptors' own offsets stay put;
  // m_fd's is brought up to date at the end.
  loff_t out = loff_t(m_offset);
  bool neverCame = false;
  const auto step = [&]() -> ssize_t {
    // Steps of at most 8 MiB let FlushStep run in between and ask ready for a little at a time.
    const qint64 end = std::min<qint64>(to, in + qint64(kFlushStep));
    if (ready && !ready(end)) {
      // The 0 ends the copy loop as the end of the file would; this mark tells the two apart
      // afterwards.
      neverCame = true;
      return 0;
    }
    ssize_t n;
    do {
      n = ::copy_file_range(fd, &in, m_fd, &out, size_t(end - in), 0);
    } while (n < 0 && errno == EINTR);
    return n;
  };
  ssize_t n = to > from ? step() : 0;
  // These errors mean that the kernel cannot copy between these two files. The first step runs
  // before the thread starts, so there is nothing to join on this way out.
  if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) return false;
  uLong crc = crc32_z(0, nullptr, 0);
  bool readFailed = false;
  // crc and readFailed are written in this thread without a lock and read outside it after the
  // join.
  std::thread checksum([&] {
    if (!sum) return;
    std::vector<char> buffer(kChunk);
    for (qint64 pos = from; pos < to;) {
      const qint64 want = std::min<qint64>(kChunk, to - pos);
      // Called here while the copying thread may be calling it too, so ready must bear calls from
      // two threads at once.
      if (ready && !ready(pos + want)) {
        readFailed = true;
        return;
      }
      const ssize_t got = ::pread(fd, buffer.data(), size_t(want), off_t(pos));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        readFailed = true;
        return;
      }
      crc = Crc32(quint32(crc), buffer.data(), size_t(got));
      pos += got;
    }
  });
  int copyErrno = 0;
  while (n > 0) {
    m_offset += quint64(n);
    FlushStep();
    if (in >= to) break;
    n = step();
  }
  if (n < 0) copyErrno = errno;
  checksum.join();
  if (copyErrno != 0) {
    // The join may have changed errno, and FailSystem reads it.
    errno = copyErrno;
    FailSystem();
  }
  if (neverCame) Fail(QStringLiteral("the file was not written"));
  // in stops short of to when the source ended early.
  if (readFailed || in != to) Fail(QStringLiteral("the file changed while it was archived"));
  if (::lseek(m_fd, off_t(m_offset), SEEK_SET) < 0) FailSystem();
  entry.crc = quint32(crc);
  entry.size = entry.compressed = quint64(to - from);
  return true;
}

// Fills the gap and completes the waiting entry. The head must have exactly the promised length,
// and the rest's checksum must come from the caller if it was not taken during the copy; where
// both exist they must agree.
void ZipStreamWriter::WriteStoredHead(const QByteArray& head, std::optional<quint32> restCrc) {
  if (m_pendingHead < 0 || head.size() != m_headSize)
    Fail(QStringLiteral("the entry's first bytes do not fit"));
  if (!m_restCrcTaken && !restCrc) Fail(QStringLiteral("the checksum of the entry's bytes is missing"));
  if (m_restCrcTaken && restCrc && *restCrc != m_restCrc)
    Fail(QStringLiteral("the file changed while it was archived"));
  if (!m_restCrcTaken) m_restCrc = *restCrc;
  Entry& entry = m_entries[size_t(m_pendingHead)];
  const QByteArray header = LocalHeader(entry);
  // The head starts right behind the header: for an entry at offset 0 with a 5-byte name and no
  // ZIP64 field, at 30 + 5 = 35.
  WriteAt(entry.offset + quint64(header.size()), head);
  const uLong headCrc = Crc32(0, head.constData(), size_t(head.size()));
  // Joins the two checksums without reading the rest again; the length passed is that of the
  // second part. For 1000 bytes with a head of 100 it is 900.
  entry.crc = quint32(crc32_combine(headCrc, m_restCrc, z_off_t(entry.size - quint64(m_headSize))));
  WriteAt(entry.offset, LocalHeader(entry));
  m_pendingHead = -1;
}

// Copies from the current offset of in to its end. start serves ready alone, so the caller must
// have placed the descriptor there already.
void ZipStreamWriter::CopyStored(int in, Entry& entry, qint64 start, const Ready& ready) {
  uLong crc = crc32_z(0, nullptr, 0);
  quint64 total = 0;
  for (;;) {
    if (ready && !ready(start + qint64(total) + kChunk)) Fail(QStringLiteral("the file was not written"));
    const qint64 n = ReadFull(in, m_buffer.data(), kChunk);
    if (n < 0) FailSystem();
    if (n == 0) break;
    crc = Crc32(quint32(crc), m_buffer.constData(), size_t(n));
    Write(m_buffer.constData(), n);
    total += quint64(n);
    FlushStep();
    // A short chunk is the last one. A length that is an exact multiple of 1 MiB ends through the
    // empty read above instead.
    if (n < kChunk) break;
  }
  entry.crc = quint32(crc);
  entry.size = total;
  entry.compressed = total;
}

void ZipStreamWriter::CopyDeflated(int in, Entry& entry) {
  z_stream z{};
  // The negative window size gives raw deflate data without zlib's header and trailer, as ZIP
  // entries hold it.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    Fail(QStringLiteral("deflate cannot start"));
  }
  // Releases the stream on every way out, also when Write or Fail throws.
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
  QByteArray out(kChunk, Qt::Uninitialized);
  uLong crc = crc32_z(0, nullptr, 0);
  quint64 total = 0;
  const quint64 start = m_offset;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const qint64 n = ReadFull(in, m_buffer.data(), kChunk);
    if (n < 0) FailSystem();
    crc = Crc32(quint32(crc), m_buffer.constData(), size_t(n));
    total += quint64(n);
    // A short chunk, even an empty one, finishes the stream. A file of exactly 1 MiB therefore
    // takes a second round with 0 bytes, and an empty file still gets a valid deflate stream.
    flush = n < kChunk ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(m_buffer.data());
    z.avail_in = uInt(n);
    // A full output buffer may mean that deflate has more to give, so it is called again until it
    // leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) Fail(QStringLiteral("deflate failed"));
      Write(out.constData(), out.size() - qint64(z.avail_out));
    } while (z.avail_out == 0);
  }
  entry.crc = quint32(crc);
  entry.size = total;
  // m_offset has moved by just the deflated bytes since start was taken.
  entry.compressed = m_offset - start;
}

void ZipStreamWriter::Finish() {
  if (m_pendingHead >= 0) Fail(QStringLiteral("an entry still waits for its first bytes"));
  const quint64 directoryStart = m_offset;
  QByteArray directory;
  for (const Entry& e : m_entries) directory.append(CentralHeader(e));
  Write(directory.constData(), directory.size());
  const quint64 directorySize = m_offset - directoryStart;
  const quint64 count = m_entries.size();
  QByteArray end;
  // 65535 in the 16-bit count is itself the mark for ZIP64, so 65534 entries are the most that do
  // without these records.
  if (count >= 0xffff || directoryStart >= kMax32 || directorySize >= kMax32) {
    const quint64 end64 = m_offset;
    Put32(end, kEnd64Signature);
    // The record has 56 bytes, less 12 for the signature and this field.
    Put64(end, 44);  // the size of the rest of this record
    Put16(end, kMadeByUnix | kVersion64);
    Put16(end, kVersion64);
    Put32(end, 0);  // this disk
    Put32(end, 0);  // the directory's disk
    Put64(end, count);
    Put64(end, count);
    Put64(end, directorySize);
    Put64(end, directoryStart);
    Put32(end, kLocator64Signature);
    Put32(end, 0);
    Put64(end, end64);
    Put32(end, 1);  // disks in all
  }
  // Written in both cases, since readers look for this record first; the fields that do not fit
  // carry their marks.
  Put32(end, kEndSignature);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, quint16(count >= 0xffff ? 0xffff : count));
  Put16(end, quint16(count >= 0xffff ? 0xffff : count));
  Put32(end, Clip32(directorySize));
  Put32(end, Clip32(directoryStart));
  Put16(end, 0);  // comment
  Write(end.constData(), end.size());
  if (::fsync(m_fd) != 0) FailSystem();
  const int fd = m_fd;
  // Cleared before the close, so that the destructor does not close the same number again when a
  // failing close throws.
  m_fd = -1;
  if (::close(fd) != 0) FailSystem();
}

}  // namespace plat::archive
