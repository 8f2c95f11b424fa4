#include "platform/db/RecordFields.h"

#include <cmath>
#include <cstring>

#include "platform/db/BtreePage.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// The engine takes a record whose header is longer than this for damage.
constexpr quint64 kLongestHeader = 98307;

// The bytes of a value of serial type `type`, -1 for the types the format reserves.
constexpr int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
constexpr qint64 ValueBytes(quint64 type) {
  if (type < 12) return kSizes[type];
  return qint64((type - 12) / 2);
}

inline qint64 BigEndian(const unsigned char* p, int bytes) {
  // The sizes the format stores, read whole; their sign extended.
  switch (bytes) {
    case 1:
      return qint8(p[0]);
    case 2:
      return qint16(Read2(p));
    case 3:
      return qint64(qint8(p[0])) * 65536 + Read2(p + 1);
    case 4:
      return qint32(Read4(p));
    case 6:
      return qint64(qint16(Read2(p))) * 4294967296LL + Read4(p + 2);
    case 8:
      return qint64((quint64(Read4(p)) << 32) | Read4(p + 4));
    default:
      break;
  }
  quint64 value = (p[0] & 0x80) ? ~0ULL : 0;  // the sign, extended
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return qint64(value);
}

// Sets what the field's type reads (the rest of `field` is not looked at).
inline void Decode(quint64 type, const unsigned char* p, qint64 bytes, RecordField& field) {
  field.storedNaN = false;
  switch (type) {
    case 0:
      field.type = SQLITE_NULL;
      break;
    case 7: {
      const quint64 bits = quint64(BigEndian(p, 8));
      std::memcpy(&field.real, &bits, sizeof bits);
      field.storedNaN = std::isnan(field.real);
      field.type = field.storedNaN ? SQLITE_NULL : SQLITE_FLOAT;
      break;
    }
    case 8:
    case 9:
      field.type = SQLITE_INTEGER;
      field.integer = qint64(type - 8);
      break;
    default:
      if (type < 7) {
        field.type = SQLITE_INTEGER;
        field.integer = BigEndian(p, int(bytes));
      } else {
        field.type = (type & 1) ? SQLITE_TEXT : SQLITE_BLOB;
        field.bytes = reinterpret_cast<const char*>(p);
        field.size = int(bytes);
      }
      break;
  }
}

// The bytes of the value of each serial type written in one byte of the
// header (most are): a reserved type takes more than any record holds, so
// that the sum of the lengths tells it.
constexpr qint64 kReservedBytes = qint64(1) << 40;
struct OneByteSizes {
  qint64 bytes[128];
  constexpr OneByteSizes() : bytes() {
    for (int type = 0; type < 128; ++type)
      bytes[type] = type == 10 || type == 11 ? kReservedBytes : ValueBytes(quint64(type));
  }
};
constexpr OneByteSizes kOneByte;

// The header of a record read type by type, and the bytes of its values
// not yet passed (`left`). A value to decode has its length checked first;
// one passed over by a one-byte type is only subtracted: such a type takes
// at most 57 bytes (a reserved one kReservedBytes) and the header holds at
// most kLongestHeader of them, so `left` cannot overflow, and the check that
// it ends at 0 tells a sum that passed the record's end.
struct HeaderReader {
  const unsigned char* header;
  const unsigned char* headerEnd;
  qint64 left;

  // Passes the next field without decoding it; false when the header does
  // not hold together.
  bool Pass() {
    if (*header < 0x80) {
      left -= kOneByte.bytes[*header++];
      return true;
    }
    quint64 type = 0;
    const int m = ReadLongVarint(header, headerEnd, type);
    if (m == 0) return false;
    header += m;
    const qint64 bytes = ValueBytes(type);
    if (bytes < 0 || bytes > left) return false;
    left -= bytes;
    return true;
  }

  // The next field's type and length, its value within the record; false
  // when the header or the value does not hold.
  bool Next(quint64& type, qint64& bytes) {
    type = *header;
    if (type < 0x80) {
      ++header;
      bytes = kOneByte.bytes[type];
    } else {
      quint64 longer = 0;
      const int m = ReadLongVarint(header, headerEnd, longer);
      if (m == 0) return false;
      header += m;
      type = longer;
      bytes = ValueBytes(type);
    }
    return bytes >= 0 && bytes <= left;
  }
};

// The header of the record of `size` bytes at `record`, where it holds
// together; false where it does not.
inline bool StartHeader(const unsigned char* record, qint64 size, HeaderReader& reader) {
  quint64 headerBytes = 0;
  const int n = ReadVarint(record, record + size, headerBytes);
  if (n == 0 || headerBytes < quint64(n) || headerBytes > quint64(size) || headerBytes > kLongestHeader)
    return false;
  reader = HeaderReader{record + n, record + headerBytes, size - qint64(headerBytes)};
  return true;
}

// The fields past those decoded passed, and how the record read.
inline RecordRead Finish(HeaderReader& reader, int field, int count, int* held) {
  for (; reader.header < reader.headerEnd; ++field) {
    if (!reader.Pass()) return RecordRead::Broken;
  }
  if (held != nullptr) *held = field;
  if (reader.left != 0) return RecordRead::Broken;
  return field >= count ? RecordRead::Held : RecordRead::Short;
}

}  // namespace

RecordRead ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                            int* held) {
  HeaderReader reader;
  if (!StartHeader(record, size, reader)) return RecordRead::Broken;
  const unsigned char* end = record + size;
  int field = 0;
  for (; field < count && reader.header < reader.headerEnd; ++field) {
    quint64 type = 0;
    qint64 bytes = 0;
    if (!reader.Next(type, bytes)) return RecordRead::Broken;
    Decode(type, end - reader.left, bytes, fields[field]);
    reader.left -= bytes;
  }
  return Finish(reader, field, count, held);
}

RecordRead ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                            const std::vector<int>& wanted, int* held) {
  HeaderReader reader;
  if (!StartHeader(record, size, reader)) return RecordRead::Broken;
  const unsigned char* end = record + size;
  int field = 0;
  for (const int target : wanted) {
    for (; field < target && reader.header < reader.headerEnd; ++field) {
      if (!reader.Pass()) return RecordRead::Broken;
    }
    if (reader.header >= reader.headerEnd) break;
    quint64 type = 0;
    qint64 bytes = 0;
    if (!reader.Next(type, bytes)) return RecordRead::Broken;
    Decode(type, end - reader.left, bytes, fields[field]);
    reader.left -= bytes;
    ++field;
  }
  return Finish(reader, field, count, held);
}

}  // namespace plat::db
