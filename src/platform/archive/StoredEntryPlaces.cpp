/*
 * Works out where the bytes of an uncompressed ZIP entry start in its file. The constructor reads
 * the end record and the whole central directory once, and keeps the parsed headers only when all
 * of them are sound. DataOffset then holds one header against the caller's facts and the entry's
 * local header, and gives the offset, or -1 at the first mismatch. Both read through the same
 * descriptor, which must stay open as long as DataOffset is called.
 */
#include "platform/archive/StoredEntryPlaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/archive/ZipRecords.h"

namespace plat::archive {
namespace {

using namespace records;

constexpr quint32 kUnknown32 = 0xffffffffU;  // a field whose value stands in the ZIP64 extra field
constexpr quint16 kEncrypted = 0x0001;
constexpr quint16 kStrongEncryption = 0x0040;
constexpr quint16 kDataDescriptor = 0x0008;

// `size` bytes at `at` of the descriptor (its offset untouched), or an
// empty array where the file holds fewer.
QByteArray BytesAt(int fd, qint64 at, qint64 size) {
  if (at < 0 || size <= 0) return {};
  QByteArray bytes(size, Qt::Uninitialized);
  // pread may deliver fewer bytes than asked, so the loop goes on from `done`; 0 means the file
  // ended early.
  for (qint64 done = 0; done < size;) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    done += n;
  }
  return bytes;
}

// The ZIP64 sizes and offset of a directory header's extra field, for the
// fields its header leaves at 0xffffffff, in the order the format gives.
bool Zip64Fields(const char* extra, qint64 length, quint64& size, quint64& compressed, quint64& local) {
  // The extra field is a chain of blocks: two bytes id, two bytes data length, then the data.
  for (qint64 at = 0; at + 4 <= length;) {
    const quint16 id = U16(extra + at);
    const qint64 data = U16(extra + at + 2);
    if (at + 4 + data > length) return false;
    if (id == 0x0001) {
      const char* p = extra + at + 4;
      qint64 left = data;
      for (quint64* field : {&size, &compressed, &local}) {
        // Only fields left at 0xffffffff take eight bytes here: when just the offset is, it is the
        // first value of the block, not the third.
        if (*field != kUnknown32) continue;
        if (left < 8) return false;
        *field = U64(p);
        p += 8;
        left -= 8;
      }
      return true;
    }
    at += 4 + data;
  }
  // Without a ZIP64 block the header is good only if no field asked for one.
  return size != kUnknown32 && compressed != kUnknown32 && local != kUnknown32;
}

}  // namespace

// Each early return leaves m_headers empty, so DataOffset answers -1 for every index.
StoredEntryPlaces::StoredEntryPlaces(int fd, qint64 entries) : m_fd(fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  m_fileSize = qint64(st.st_size);
  if (m_fileSize < kEndRecordSize) return;
  const qint64 tailStart = m_fileSize - std::min(m_fileSize, kTailSize);
  const QByteArray tail = BytesAt(m_fd, tailStart, m_fileSize - tailStart);
  if (tail.isEmpty()) return;
  // The last end record whose comment reaches exactly to the file's end.
  qint64 end = -1;
  // Searching backwards and checking the comment length skips a signature that merely occurs
  // inside the comment.
  for (qint64 p = tail.size() - kEndRecordSize; p >= 0; --p) {
    if (std::memcmp(tail.constData() + p, "PK\x05\x06", 4) == 0 &&
        p + kEndRecordSize + U16(tail.constData() + p + 20) == tail.size()) {
      end = p;
      break;
    }
  }
  if (end < 0) return;
  const char* record = tail.constData() + end;
  quint64 count = U16(record + 10);
  quint64 size = U32(record + 12);
  quint64 offset = U32(record + 16);
  // An archive split over several disks is refused.
  if (U16(record + 4) != 0 || U16(record + 6) != 0 || count != U16(record + 8)) return;
  // A ZIP64 locator stands directly before the end record and holds the position of the ZIP64 one,
  // whose wider values replace those above. A position too large for qint64 turns negative, which
  // BytesAt refuses.
  if (end >= kLocatorSize && std::memcmp(record - kLocatorSize, "PK\x06\x07", 4) == 0) {
    const QByteArray zip64 = BytesAt(m_fd, qint64(U64(record - kLocatorSize + 8)), kZip64EndSize);
    if (zip64.isEmpty() || !zip64.startsWith("PK\x06\x06")) return;
    count = U64(zip64.constData() + 32);
    if (count != U64(zip64.constData() + 24)) return;
    size = U64(zip64.constData() + 40);
    offset = U64(zip64.constData() + 48);
  }
  // Subtracting instead of adding keeps the sum from overflowing: in a file of 1000 bytes, offset
  // 900 leaves room for 100, so size 200 is refused.
  if (count != quint64(entries) || offset > quint64(m_fileSize) || size > quint64(m_fileSize) - offset)
    return;
  const QByteArray directory = BytesAt(m_fd, qint64(offset), qint64(size));
  if (directory.size() != qint64(size)) return;
  m_directoryStart = offset;
  std::vector<Header> headers;
  const char* p = directory.constData();
  qint64 left = directory.size();
  for (quint64 i = 0; i < count; ++i) {
    if (left < kDirectoryHeaderSize || std::memcmp(p, "PK\x01\x02", 4) != 0) return;
    const qint64 nameLength = U16(p + 28);
    const qint64 extraLength = U16(p + 30);
    // The whole length, entry comment included, is checked before the name and extra field are
    // read.
    const qint64 length = kDirectoryHeaderSize + nameLength + extraLength + U16(p + 32);
    if (length > left) return;
    Header header;
    header.flags = U16(p + 8);
    header.method = U16(p + 10);
    header.crc = U32(p + 16);
    header.compressed = U32(p + 20);
    header.size = U32(p + 24);
    header.local = U32(p + 42);
    header.name = QByteArray(p + kDirectoryHeaderSize, int(nameLength));
    if (!Zip64Fields(p + kDirectoryHeaderSize + nameLength, extraLength, header.size, header.compressed,
                     header.local))
      return;
    headers.push_back(std::move(header));
    p += length;
    left -= length;
  }
  m_headers = std::move(headers);
}

// `index` counts entries in central directory order.
qint64 StoredEntryPlaces::DataOffset(qint64 index, const StoredEntryFacts& facts) const {
  if (index < 0 || index >= qint64(m_headers.size())) return -1;
  const Header& h = m_headers[size_t(index)];
  if (h.method != 0 || (h.flags & (kEncrypted | kStrongEncryption)) != 0 || h.name != facts.rawName ||
      h.size != facts.size || h.compressed != facts.size || h.crc != facts.crc)
    return -1;
  const QByteArray local = BytesAt(m_fd, qint64(h.local), kLocalHeaderSize);
  if (local.isEmpty() || !local.startsWith("PK\x03\x04") || U16(local.constData() + 8) != 0) return -1;
  const quint16 localFlags = U16(local.constData() + 6);
  if ((localFlags & (kEncrypted | kStrongEncryption)) != 0) return -1;
  // Without a data descriptor after the bytes, the local header carries the checksum too.
  if ((localFlags & kDataDescriptor) == 0 && U32(local.constData() + 14) != h.crc) return -1;
  const qint64 nameLength = U16(local.constData() + 26);
  const qint64 extraLength = U16(local.constData() + 28);
  // An empty name reads as an empty array, like a failed read; the length comparison below settles
  // both cases.
  if (BytesAt(m_fd, qint64(h.local) + kLocalHeaderSize, nameLength) != h.name && nameLength > 0) return -1;
  if (nameLength != h.name.size()) return -1;
  // The extra length comes from the local header, as it may differ from the directory's.
  const quint64 data = h.local + quint64(kLocalHeaderSize + nameLength + extraLength);
  // The bytes lie before the directory, inside the file.
  if (data > m_directoryStart || facts.size > m_directoryStart - data) return -1;
  return qint64(data);
}

}  // namespace plat::archive
