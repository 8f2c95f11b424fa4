#pragma once
// ZIP archives written by hand, whose headers say what a test wants: sizes
// that lie, sums that wrap. Shared by the reader's own tests and the restore's.
#include <QByteArray>
#include <QtEndian>
#include <vector>

namespace testsupport {

template <typename T>
inline void Put(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

struct HandEntry {
  QByteArray name;
  QByteArray data;  // as stored: for method 8 a raw deflate stream
  quint16 method = 0;
  quint32 crc = 0;
  quint64 declared = 0;  // the uncompressed size the headers give; from 2^32 - 1 on in ZIP64 records
};

// The empty raw deflate stream (one final static block holding nothing); its CRC is 0.
inline const QByteArray kEmptyDeflate("\x03\x00", 2);

inline QByteArray HandArchive(const std::vector<HandEntry>& entries) {
  QByteArray out, directory;
  for (const HandEntry& e : entries) {
    const bool zip64 = e.declared >= 0xFFFFFFFFULL;
    QByteArray extra;
    if (zip64) {
      Put<quint16>(extra, 1);
      Put<quint16>(extra, 16);
      Put<quint64>(extra, e.declared);
      Put<quint64>(extra, quint64(e.data.size()));
    }
    const quint32 offset = quint32(out.size());
    const auto header = [&](QByteArray& to, bool central) {
      Put<quint32>(to, central ? 0x02014b50 : 0x04034b50);
      if (central) Put<quint16>(to, 45 | (3 << 8));
      Put<quint16>(to, 45);
      Put<quint16>(to, 0);
      Put<quint16>(to, e.method);
      Put<quint16>(to, 0);     // time
      Put<quint16>(to, 0x21);  // 1980-01-01
      Put<quint32>(to, e.crc);
      Put<quint32>(to, zip64 ? 0xFFFFFFFFU : quint32(e.data.size()));
      Put<quint32>(to, zip64 ? 0xFFFFFFFFU : quint32(e.declared));
      Put<quint16>(to, quint16(e.name.size()));
      Put<quint16>(to, quint16(extra.size()));
      if (central) {
        Put<quint16>(to, 0);  // comment
        Put<quint16>(to, 0);  // disk
        Put<quint16>(to, 0);  // internal attributes
        Put<quint32>(to, quint32(0100644) << 16);
        Put<quint32>(to, offset);
      }
      to.append(e.name).append(extra);
    };
    header(out, false);
    out.append(e.data);
    header(directory, true);
  }
  const quint32 directoryStart = quint32(out.size());
  out.append(directory);
  Put<quint32>(out, 0x06054b50);
  Put<quint16>(out, 0);
  Put<quint16>(out, 0);
  Put<quint16>(out, quint16(entries.size()));
  Put<quint16>(out, quint16(entries.size()));
  Put<quint32>(out, quint32(directory.size()));
  Put<quint32>(out, directoryStart);
  Put<quint16>(out, 0);
  return out;
}

// Writes `size` (32 bits) as the uncompressed size of the entry called `name`,
// in its local header and in the central directory.
inline void DeclareSize(QByteArray& bytes, const QByteArray& name, quint32 size) {
  for (const QByteArray& signature : {QByteArray("PK\3\4"), QByteArray("PK\1\2")}) {
    const qsizetype nameAt = signature == "PK\3\4" ? 30 : 46;
    const qsizetype sizeAt = signature == "PK\3\4" ? 22 : 24;
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
      if (bytes.mid(at + nameAt, name.size()) != name) continue;
      qToLittleEndian(size, bytes.data() + at + sizeAt);
    }
  }
}

}  // namespace testsupport
