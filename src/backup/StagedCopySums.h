#pragma once
// The checksum an archive's entry needs of the staged copy of the book,
// taken from the pages the copy's check reads anyway: each page's checksum
// as the check hands it on, joined in the file's order. The pages the check
// did not read (the free list's, or all of them where the check took
// another way) are read here, so the checksum is always of every byte.
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>

#include "platform/db/PageSink.h"

namespace backup {

class StagedCopySums final : public plat::db::PageSink {
 public:
  void Sized(int pageSize, quint32 pages) override;
  void Read(quint32 page, const unsigned char* bytes) override;

  // The checksum (as the archive's CRC-32) of bytes [from, size) of the
  // file at `path`, the pages handed on meanwhile standing for their
  // bytes. FileError when a page that must be read cannot be.
  quint32 Checksum(const QString& path, qint64 from, qint64 size) const;

 private:
  int m_pageSize = 0;
  quint32 m_pages = 0;
  // Per page: its checksum, with bit 32 set once it came.
  std::unique_ptr<std::atomic<quint64>[]> m_sums;
};

}  // namespace backup
