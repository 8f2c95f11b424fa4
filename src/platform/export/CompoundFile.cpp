/*
 * Lays out one stream as a compound file: header, stream sectors, one directory sector, FAT
 * sectors, then any DIFAT sectors. Sector numbers start at 0 right after the header, so the stream
 * begins at sector 0. The sector counts are settled first, because the start positions, the FAT
 * and the header all derive from them, and the parts must be appended in just that order to match.
 */
#include "platform/export/CompoundFile.h"

#include <QVector>
#include <QtEndian>

#include "platform/base/AppException.h"

namespace plat::exporter {

namespace {

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kEntriesPerSector = CompoundFile::kSectorSize / 4;
constexpr int kHeaderDifatEntries = 109;
constexpr int kDirEntrySize = 128;

void Put16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void Put32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// Division rounded up, for a non-negative `a` and a positive `b`: Ceil(129, 128) is 2.
int Ceil(qint64 a, qint64 b) { return int((a + b - 1) / b); }

// Writes in place, so `dir` must already be large enough and zero-filled. The name length is in
// bytes and counts the closing zero: "Workbook" gives (8 + 1) * 2 = 18.
void WriteDirEntry(QByteArray& dir, int index, const QString& name, quint8 type, quint32 child, quint32 start,
                   quint32 size) {
  const int at = index * kDirEntrySize;
  for (int i = 0; i < name.size(); ++i) Put16(dir, at + 2 * i, name[i].unicode());
  Put16(dir, at + 64, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
  dir[at + 66] = char(type);
  dir[at + 67] = char(type == 0 ? 0 : 1);  // black
  Put32(dir, at + 68, kNoStream);          // left sibling
  Put32(dir, at + 72, kNoStream);          // right sibling
  Put32(dir, at + 76, child);
  Put32(dir, at + 116, start);
  Put32(dir, at + 120, size);  // high half of the size stays 0 in version 3
}

}  // namespace

QByteArray CompoundFile::Build(const QString& streamName, QByteArray stream) {
  // With its closing zero, a name of 31 characters just fills the 64 bytes before the length
  // field.
  if (streamName.size() > 31) throw FileError(QStringLiteral("Stream name too long: %1").arg(streamName));
  // The directory entry later records the padded size, so a short stream reads back as 4096 bytes.
  if (stream.size() < kMiniStreamCutoff) stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));

  const int streamSectors = Ceil(stream.size(), kSectorSize);
  const int dirSectors = 1;
  int fatSectors = 0;
  int difatSectors = 0;
  // The FAT also has entries for its own sectors and the DIFAT's, so adding one can call for
  // another; the loop repeats until the counts hold. With 127 stream sectors the total goes 128,
  // 129, 130 and the FAT settles at 2 sectors.
  for (;;) {
    const int total = streamSectors + dirSectors + fatSectors + difatSectors;
    const int needFat = Ceil(total, kEntriesPerSector);
    const int needDifat =
        needFat > kHeaderDifatEntries ? Ceil(needFat - kHeaderDifatEntries, kEntriesPerSector - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const quint32 dirStart = quint32(streamSectors);
  const quint32 fatStart = dirStart + dirSectors;
  const quint32 difatStart = fatStart + quint32(fatSectors);

  QVector<quint32> fat(fatSectors * kEntriesPerSector, kFreeSect);
  // Each entry names the next sector of the stream, and the last one ends the chain.
  for (int i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? quint32(i + 1) : kEndOfChain;
  fat[dirStart] = kEndOfChain;
  for (int i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSect;
  for (int i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifSect;

  QByteArray header(kSectorSize, '\0');
  static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  memcpy(header.data(), signature, 8);
  Put16(header, 0x18, 0x003E);  // minor version
  Put16(header, 0x1A, 0x0003);  // major version 3
  Put16(header, 0x1C, 0xFFFE);  // little-endian
  Put16(header, 0x1E, 9);       // 512-byte sectors
  Put16(header, 0x20, 6);       // 64-byte mini sectors
  Put32(header, 0x2C, quint32(fatSectors));
  Put32(header, 0x30, dirStart);
  Put32(header, 0x38, kMiniStreamCutoff);
  Put32(header, 0x3C, kEndOfChain);  // no mini FAT
  Put32(header, 0x44, difatSectors ? difatStart : kEndOfChain);
  Put32(header, 0x48, quint32(difatSectors));
  // Unused slots get the free marker because 0 would be a valid sector number.
  for (int i = 0; i < kHeaderDifatEntries; ++i)
    Put32(header, 0x4C + 4 * i, i < fatSectors ? fatStart + quint32(i) : kFreeSect);

  QByteArray dir(kSectorSize, '\0');
  // The root's child is entry 1, the stream. With no mini stream to hold, its own chain is empty.
  WriteDirEntry(dir, 0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  WriteDirEntry(dir, 1, streamName, 2, kNoStream, 0, quint32(stream.size()));
  // A directory sector has room for four entries; the two unused ones still need their links set
  // to "none", as zero would point to entry 0.
  WriteDirEntry(dir, 2, QString(), 0, kNoStream, 0, 0);
  WriteDirEntry(dir, 3, QString(), 0, kNoStream, 0, 0);

  QByteArray out;
  out.reserve(qsizetype(kSectorSize) * (1 + streamSectors + dirSectors + fatSectors + difatSectors));
  out += header;
  out += stream;
  // Fills the last stream sector: 4100 bytes take 9 sectors, or 4608 bytes, so 508 zeros follow.
  // Without them the directory would not start on a sector boundary.
  out.append(QByteArray(streamSectors * kSectorSize - stream.size(), '\0'));
  out += dir;
  QByteArray fatBytes(fat.size() * 4, '\0');
  for (int i = 0; i < fat.size(); ++i) Put32(fatBytes, 4 * i, fat[i]);
  out += fatBytes;
  // FAT sectors beyond the 109 the header lists, 127 per DIFAT sector plus the link to the next.
  for (int d = 0; d < difatSectors; ++d) {
    QByteArray sector(kSectorSize, '\0');
    for (int i = 0; i < kEntriesPerSector - 1; ++i) {
      // The first DIFAT sector starts at FAT sector 109, the second at 109 + 127 = 236.
      const int fatIndex = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + i;
      Put32(sector, 4 * i, fatIndex < fatSectors ? fatStart + quint32(fatIndex) : kFreeSect);
    }
    Put32(sector, kSectorSize - 4, d + 1 < difatSectors ? difatStart + quint32(d + 1) : kEndOfChain);
    out += sector;
  }
  return out;
}

}  // namespace plat::exporter
