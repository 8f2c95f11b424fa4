#pragma once
// Where the bytes of an archive's stored entries lie, read from the archive's
// own records: its central directory (found through the end records, ZIP64
// ones included) and each entry's local header. A stored entry's bytes can
// then be read straight from the archive, its checksum taken on the way, at
// the speed of a file copy. Only what the records say the same way twice is
// taken: an entry whose directory header and local header disagree with
// each other, or with what the caller's reader (libzip) read of it, or whose
// bytes do not lie inside the file before the directory, has no place here
// and is read the usual way.
#include <QByteArray>
#include <vector>

namespace plat::archive {

// What the caller's reader says of an entry, for the records to agree with.
struct StoredEntryFacts {
  QByteArray rawName;  // as stored
  quint64 size = 0;    // stored: its size and its compressed size alike
  quint32 crc = 0;
};

class StoredEntryPlaces {
 public:
  // Reads the archive open on `fd` (its end records and central directory,
  // at most `entries` headers), through that descriptor alone and without
  // moving its offset; the caller keeps it open while places are asked for.
  // An archive it cannot read that way has no places.
  StoredEntryPlaces(int fd, qint64 entries);

  // The offset of the first byte of entry `index` (in directory order) in
  // the archive, or -1 where it has no place (see above).
  qint64 DataOffset(qint64 index, const StoredEntryFacts& facts) const;

 private:
  struct Header {
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
    quint64 local = 0;  // the local header's offset
  };

  int m_fd = -1;
  qint64 m_fileSize = 0;
  quint64 m_directoryStart = 0;
  std::vector<Header> m_headers;
};

}  // namespace plat::archive
