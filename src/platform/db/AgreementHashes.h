#pragma once
// The hashes the comparison of indexes with their tables sums (IndexReads.h
// declares them for its callers), defined here inline for the readers that
// hash every value of a file: the one-pass check hashes each field of each
// row and entry, and a call per value costs it more than the hash itself.
// Every producer and consumer of the sums goes through these definitions.
#include <QtGlobal>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/db/Sqlite.h"

namespace plat::db::agreement {

// The finaliser of a 64-bit mix: every input bit reaches every output bit.
inline quint64 Mix(quint64 x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// The `size` bytes at `p` (1 to 7), the first in the lowest byte, as a
// copy of them into a word of zeros reads on this machine: loads of four
// bytes or of one that overlap where the length is not a power of two.
inline quint64 TailWord(const unsigned char* p, int size) {
  if (size >= 4) {
    quint32 low = 0;
    quint32 high = 0;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + size - 4, sizeof high);
    return quint64(low) | (quint64(high) << (8 * (size - 4)));
  }
  return quint64(p[0]) | (quint64(p[size / 2]) << (8 * (size / 2))) |
         (quint64(p[size - 1]) << (8 * (size - 1)));
}

// The bytes of a text or a blob, eight at a time: each step a xor, a
// multiplication by an odd number and a rotation, each one-to-one, so texts
// of one length that differ in a word differ in their hash.
inline quint64 BytesHash(const char* bytes, int size) {
  static_assert(std::endian::native == std::endian::little, "the words are read as they lie in memory");
  quint64 hash = 0x9e3779b97f4a7c15ULL ^ (quint64(size) * 0xff51afd7ed558ccdULL);
  int at = 0;
  for (; at + 8 <= size; at += 8) {
    quint64 word = 0;
    std::memcpy(&word, bytes + at, sizeof word);
    hash = std::rotl((hash ^ word) * 0xbf58476d1ce4e5b9ULL, 31);
  }
  if (at < size) {
    const quint64 word = TailWord(reinterpret_cast<const unsigned char*>(bytes) + at, size - at);
    hash = std::rotl((hash ^ word) * 0x94d049bb133111ebULL, 29);
  }
  return hash;
}

// A value's hash; an integer and a real that compare equal hash alike (the
// engine may hand back either for the same stored number).
inline quint64 ValueHash(int type, qint64 integer, double real, const char* bytes, int size) {
  switch (type) {
    case SQLITE_INTEGER:
      return Mix(quint64(integer) ^ 0x1111111111111111ULL);
    case SQLITE_FLOAT: {
      if (std::trunc(real) == real && std::fabs(real) < 9.0e18)
        return Mix(quint64(qint64(real)) ^ 0x1111111111111111ULL);
      quint64 bits = 0;
      std::memcpy(&bits, &real, sizeof bits);
      return Mix(bits ^ 0x2222222222222222ULL);
    }
    case SQLITE_TEXT:
      return Mix(BytesHash(bytes, size) + 0x3333333333333333ULL);
    case SQLITE_BLOB:
      return Mix(BytesHash(bytes, size) + 0x5555555555555555ULL);
    default:
      return 0x4444444444444444ULL;
  }
}

// The hash of one entry: its values in index order, then its rowid. The
// values are mixed already: each step folds one in by a xor, a multiplication
// by an odd number and a rotation, each of them one-to-one, so that entries
// differing in one value differ in their hash; the finaliser then spreads
// every bit once per entry, not once per value. `values[positions[i]]` is
// the entry's i-th value, of `count`.
inline quint64 EntryHash(const quint64* values, const int* positions, qsizetype count, qint64 rowid) {
  quint64 hash = 0x9e3779b97f4a7c15ULL;
  for (qsizetype i = 0; i < count; ++i)
    hash = std::rotl((hash ^ values[positions[i]]) * 0xff51afd7ed558ccdULL, 29);
  return Mix(hash ^ quint64(rowid));
}

}  // namespace plat::db::agreement
