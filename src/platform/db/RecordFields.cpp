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
qint64 ValueBytes(quint64 type) {
  static constexpr int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
  if (type < 12) return kSizes[type];
  return qint64((type - 12) / 2);
}

qint64 BigEndian(const unsigned char* p, int bytes) {
  quint64 value = (p[0] & 0x80) ? ~0ULL : 0;  // the sign, extended
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return qint64(value);
}

// Sets what the field's type reads (the rest of `field` is not looked at).
void Decode(quint64 type, const unsigned char* p, qint64 bytes, RecordField& field) {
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

}  // namespace

namespace {
RecordRead ReadFields(const unsigned char* record, qint64 size, int count, RecordField* fields, int* held,
                      const char* wanted) {
  const unsigned char* end = record + size;
  quint64 headerBytes = 0;
  const int n = ReadVarint(record, end, headerBytes);
  if (n == 0 || headerBytes < quint64(n) || headerBytes > quint64(size) || headerBytes > kLongestHeader)
    return RecordRead::Broken;
  const unsigned char* header = record + n;
  const unsigned char* headerEnd = record + headerBytes;
  const unsigned char* body = headerEnd;
  int field = 0;
  while (header < headerEnd) {
    quint64 type = 0;
    const int m = ReadVarint(header, headerEnd, type);
    if (m == 0) return RecordRead::Broken;
    header += m;
    const qint64 bytes = ValueBytes(type);
    if (bytes < 0 || bytes > end - body) return RecordRead::Broken;
    if (field < count && (wanted == nullptr || wanted[field])) Decode(type, body, bytes, fields[field]);
    body += bytes;
    ++field;
  }
  if (held != nullptr) *held = field;
  if (body != end) return RecordRead::Broken;
  return field >= count ? RecordRead::Held : RecordRead::Short;
}
}  // namespace

RecordRead ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                            int* held) {
  return ReadFields(record, size, count, fields, held, nullptr);
}

RecordRead ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                            const std::vector<char>& wanted, int* held) {
  return ReadFields(record, size, count, fields, held, wanted.data());
}

}  // namespace plat::db
