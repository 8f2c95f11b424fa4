/*
 * Computes the CRC-32 of a file from a given offset out of page checksums gathered while another
 * reader went through it. Sized makes one slot per page and must come before Read fills them;
 * Checksum joins the slots in file order and reads from disk the pages that never came. Where the
 * slots do not fit the range asked for, it reads the range in plain chunks.
 */
#include "backup/StagedCopySums.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/archive/Crc32.h"
#include "platform/base/AppException.h"

namespace backup {
namespace {

// A CRC-32 fills only the low 32 bits, so this bit tells a page whose checksum is 0 from a slot
// still empty.
constexpr quint64 kCame = 1ULL << 32;
constexpr qint64 kChunk = 1 << 20;

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void Unreadable(const QString& path) {
  throw plat::FileError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

// Reads `size` bytes at `offset` whole; false at the file's end.
bool ReadAt(int fd, char* into, qint64 size, qint64 offset, const QString& path) {
  // pread may deliver fewer bytes than asked, so the loop goes on until the block is full.
  while (size > 0) {
    const ssize_t n = ::pread(fd, into, size_t(size), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Unreadable(path);
    if (n == 0) return false;
    into += n;
    size -= n;
    offset += n;
  }
  return true;
}

}  // namespace

void StagedCopySums::Sized(int pageSize, quint32 pages) {
  m_pageSize = pageSize;
  m_pages = pages;
  m_sums = std::make_unique<std::atomic<quint64>[]>(pages);
}

void StagedCopySums::Read(quint32 page, const unsigned char* bytes) {
  // Page numbers start at 1: page 1 goes to slot 0.
  if (!m_sums || page == 0 || page > m_pages) return;
  m_sums[page - 1].store(kCame | plat::archive::Crc32(0, bytes, size_t(m_pageSize)),
                         std::memory_order_relaxed);
}

quint32 StagedCopySums::Checksum(const QString& path, qint64 from, qint64 size) const {
  const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (file.fd < 0) Unreadable(path);
  quint32 crc = 0;
  qint64 at = from;
  // Whole pages the check handed on, where they cover the file as it is.
  const bool paged =
      m_sums && m_pageSize > 0 && from % m_pageSize == 0 && size == qint64(m_pages) * m_pageSize;
  if (paged) {
    const plat::archive::Crc32Joiner join(m_pageSize);
    std::vector<char> page(static_cast<size_t>(m_pageSize));
    // With 4096-byte pages and from = 8192, p starts at 2, the slot of page 3.
    for (quint32 p = quint32(from / m_pageSize); p < m_pages; ++p, at += m_pageSize) {
      quint64 sum = m_sums[p].load(std::memory_order_relaxed);
      if ((sum & kCame) == 0) {
        if (!ReadAt(file.fd, page.data(), m_pageSize, at, path))
          throw plat::FileError(path + QStringLiteral(": the file is shorter than it was"));
        sum = plat::archive::Crc32(0, page.data(), page.size());
      }
      crc = join.Join(crc, quint32(sum));
    }
    return crc;
  }
  std::vector<char> buffer(static_cast<size_t>(kChunk));
  while (at < size) {
    // size is an end offset, so from = 0 and size = 2.5 MiB gives reads of 1, 1 and 0.5 MiB.
    const qint64 want = std::min(kChunk, size - at);
    if (!ReadAt(file.fd, buffer.data(), want, at, path))
      throw plat::FileError(path + QStringLiteral(": the file is shorter than it was"));
    crc = plat::archive::Crc32(crc, buffer.data(), size_t(want));
    at += want;
  }
  return crc;
}

}  // namespace backup
