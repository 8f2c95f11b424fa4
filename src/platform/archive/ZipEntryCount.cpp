#include "platform/archive/ZipEntryCount.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/archive/ZipRecords.h"
#include "platform/base/AppException.h"

namespace plat::archive {
namespace {

using namespace records;

// The directories whose headers are counted, at most, for one archive.
constexpr int kMostDirectoriesCounted = 4;

const char kEndMagic[] = "PK\x05\x06";
const char kLocatorMagic[] = "PK\x06\x07";
const char kZip64EndMagic[] = "PK\x06\x06";
const char kHeaderMagic[] = "PK\x01\x02";

[[noreturn]] void Unreadable(const QString& path, const QFile& file) {
  throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
}

QByteArray ReadAt(QFile& file, const QString& path, qint64 at, qint64 size) {
  if (!file.seek(at)) Unreadable(path, file);
  const QByteArray bytes = file.read(size);
  if (bytes.size() != size) Unreadable(path, file);
  return bytes;
}

// The headers in the `size` bytes of directory from `offset`, counted up to limit + 1.
qint64 CountHeaders(QFile& file, const QString& path, quint64 offset, quint64 size, qint64 limit) {
  qint64 headers = 0;
  quint64 left = size;
  quint64 at = offset;
  while (left >= quint64(kDirectoryHeaderSize) && headers <= limit) {
    const QByteArray header = ReadAt(file, path, qint64(at), kDirectoryHeaderSize);
    if (!header.startsWith(QByteArray::fromRawData(kHeaderMagic, 4))) break;  // readers stop there too
    const quint64 length = quint64(kDirectoryHeaderSize) + U16(header.constData() + 28) +
                           U16(header.constData() + 30) + U16(header.constData() + 32);
    ++headers;
    if (length > left) break;
    left -= length;
    at += length;
  }
  return headers;
}

}  // namespace

ZipEntryCount CountZipEntries(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Unreadable(path, file);
  const qint64 length = file.size();
  ZipEntryCount answer;
  if (length < kEndRecordSize) return answer;
  const qint64 tailStart = length - std::min(length, kTailSize);
  const QByteArray tail = ReadAt(file, path, tailStart, length - tailStart);
  const char* data = tail.constData();

  int counted = 0;
  for (qint64 p = 0; p + kEndRecordSize <= tail.size(); ++p) {
    if (std::memcmp(data + p, kEndMagic, 4) != 0) continue;
    const char* end = data + p;
    const qint64 endAt = tailStart + p;  // the record's place in the file
    // A comment longer than what follows the record: no reader takes it.
    if (U16(end + 20) > tail.size() - p - kEndRecordSize) continue;
    quint64 declared = 0;
    quint64 offset = 0;
    quint64 size = 0;
    if (p >= kLocatorSize && std::memcmp(end - kLocatorSize, kLocatorMagic, 4) == 0) {
      const quint64 zip64At = U64(end - kLocatorSize + 8);
      if (zip64At > quint64(endAt - kLocatorSize) ||
          quint64(endAt - kLocatorSize) - zip64At < quint64(kZip64EndSize))
        continue;
      const QByteArray record = ReadAt(file, path, qint64(zip64At), kZip64EndSize);
      if (!record.startsWith(QByteArray::fromRawData(kZip64EndMagic, 4))) continue;
      declared = U64(record.constData() + 32);
      if (declared != U64(record.constData() + 24)) continue;  // spread over disks
      size = U64(record.constData() + 40);
      offset = U64(record.constData() + 48);
    } else {
      if (U32(end + 4) != 0) continue;  // spread over disks
      declared = U16(end + 10);
      if (declared != U16(end + 8)) continue;
      size = U32(end + 12);
      offset = U32(end + 16);
    }
    // A directory that would run into its end record: no reader takes it.
    if (offset + size < offset || offset + size > quint64(endAt)) continue;
    constexpr quint64 kLargest = quint64(std::numeric_limits<qint64>::max());
    ZipEntryCount count{qint64(std::min(declared, kLargest)), false};
    if (count.count <= limit && size / quint64(kDirectoryHeaderSize) > quint64(limit)) {
      // Room for more headers than declared: a count kept modulo 65536 (a
      // reader may take them all; some do even after a ZIP64 record). A
      // reader parses the directory of every end record it can take, so
      // an archive whose end records ask for more than a few such
      // directories asks for more entries than the limit in all.
      if (++counted > kMostDirectoriesCounted) return {limit + 1, true};
      const qint64 headers = CountHeaders(file, path, offset, size, limit);
      if (headers > count.count) count = {headers, headers > limit};
    }
    if (count.count > answer.count) answer = count;
  }
  return answer;
}

}  // namespace plat::archive
