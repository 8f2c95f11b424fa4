/*
 * Parses one b-tree page into cells and refuses it when its layout does not add up. Read checks
 * the header, has ParseCell decode what each cell pointer leads to, then walks the chain of free
 * blocks, with PageBytes catching overlaps. The cells point into the caller's page buffer, so that
 * buffer must outlive their use. They hold only after Read returned true, and the next Read
 * overwrites them.
 */
#include "platform/db/BtreePage.h"

#include <algorithm>
#include <array>

namespace plat::db {
namespace {

constexpr int kPageOneHeader = 100;
constexpr qint64 kLargestPayload = 0x7fffffff;

// Marks bytes [from, to) of a page as taken; false when one was taken already.
class PageBytes {
 public:
  explicit PageBytes(int usable) : m_words(size_t((usable + 63) / 64)) {
    // Only the words this page needs are cleared; the rest of m_bits stays uninitialised and must
    // not be read.
    std::fill(m_bits.begin(), m_bits.begin() + std::ptrdiff_t(m_words), 0);
  }
  bool Take(int from, int to) {
    if (from < to) {
      // The first and the last word masked, any between them whole.
      const int firstWord = from >> 6;
      const int lastWord = (to - 1) >> 6;
      // For bytes 60 to 69, head keeps bits 60 to 63 of word 0 and tail keeps bits 0 to 5 of word
      // 1: ten bits for ten bytes.
      const quint64 head = ~0ULL << (from & 63);
      const quint64 tail = ~0ULL >> (63 - ((to - 1) & 63));
      for (int word = firstWord; word <= lastWord; ++word) {
        const quint64 mask = (word == firstWord ? head : ~0ULL) & (word == lastWord ? tail : ~0ULL);
        // A refused range may leave earlier words marked. Read gives up on the page then, so
        // nothing is undone.
        if (m_bits[size_t(word)] & mask) return false;
        m_bits[size_t(word)] |= mask;
      }
    }
    m_taken += to - from;
    return true;
  }
  int Taken() const { return m_taken; }

 private:
  std::array<quint64, 1024> m_bits;  // pages of up to 64 KiB
  size_t m_words;
  int m_taken = 0;
};

}  // namespace

int ReadLongVarint(const unsigned char* p, const unsigned char* end, quint64& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (p + i >= end) return 0;
    // The ninth byte gives all its eight bits, which makes 8 * 7 + 8 = 64. Shorter values stop at
    // a byte below 0x80: 0x81 0x00 reads as 1 * 128 + 0 = 128.
    if (i == 8) {
      value = (value << 8) | p[i];
      return 9;
    }
    value = (value << 7) | (p[i] & 0x7f);
    if ((p[i] & 0x80) == 0) return i + 1;
  }
  return 0;
}

int BtreePage::SpilledLocalBytes(qint64 payload, int usable, int maxLocal) {
  // With 4096 usable bytes, minLocal is 489. A table leaf's payload of 5000 keeps 489 + 4511 %
  // 4092 = 908 bytes, and the other 4092 fill one overflow page exactly. A payload of 4580 would
  // keep 4580, over the limit of 4061, so it falls back to 489.
  const int minLocal = (usable - 12) * 32 / 255 - 23;
  const int surplus = minLocal + int((payload - minLocal) % (usable - 4));
  return surplus <= maxLocal ? surplus : minLocal;
}

bool BtreePage::Read(const unsigned char* data, quint32 page, int usable) {
  m_data = data;
  m_usable = usable;
  m_header = page == 1 ? kPageOneHeader : 0;
  const int h = m_header;
  // Room for the longer header is asked for before the type is known, so the header reads below
  // stay inside the page.
  if (h + 12 > usable) return false;
  m_type = data[h];
  if (m_type != InteriorIndex && m_type != InteriorTable && m_type != LeafIndex && m_type != LeafTable)
    return false;
  const int headerBytes = Leaf() ? 8 : 12;
  const int firstFree = Read2(data + h + 1);
  m_cells = Read2(data + h + 3);
  int content = Read2(data + h + 5);
  if (content == 0) content = 65536;
  const int fragments = data[h + 7];
  m_rightChild = Leaf() ? 0 : Read4(data + h + 8);
  const int pointers = h + headerBytes;
  m_maxLocal = MaxLocal(usable, m_type == LeafTable);
  if (pointers + 2 * m_cells > content || content > usable) return false;

  // Every cell and free block in the content area, no byte twice, and the
  // bytes none of them takes as many as the header counts as fragments.
  PageBytes bytes(usable);
  m_parsed.resize(size_t(m_cells));
  for (int i = 0; i < m_cells; ++i) {
    const int offset = Read2(data + pointers + 2 * i);
    BtreeCell& cell = m_parsed[size_t(i)];
    // The vector is reused, so a field this page type does not set would otherwise keep the last
    // page's value.
    cell = BtreeCell{};
    if (offset < content || offset >= usable || !ParseCell(offset, cell)) return false;
    if (!bytes.Take(offset, offset + cell.size)) return false;
  }
  for (int block = firstFree; block != 0;) {
    if (block < content || block + 4 > usable) return false;
    const int size = Read2(data + block + 2);
    if (size < 4 || block + size > usable || !bytes.Take(block, block + size)) return false;
    const int next = Read2(data + block);
    // The engine takes a free block that starts within three bytes of the
    // one before it for damage.
    if (next != 0 && next <= block + size + 3) return false;
    // The next block lies past the end of this one, so offsets only grow and the walk ends even on
    // a damaged chain.
    block = next;
  }
  // With 4056 usable bytes, content from 3000 and 1050 bytes taken, the header must count 6
  // fragment bytes.
  return usable - content - bytes.Taken() == fragments;
}

bool BtreePage::ParseCell(int offset, BtreeCell& cell) const {
  const unsigned char* start = m_data + offset;
  const unsigned char* end = m_data + m_usable;
  const unsigned char* p = start;
  if (!Leaf()) {
    if (end - p < 4) return false;
    cell.child = Read4(p);
    p += 4;
  }
  quint64 value = 0;
  int n = 0;
  if (m_type == InteriorTable) {
    if ((n = ReadVarint(p, end, value)) == 0) return false;
    cell.rowid = qint64(value);
    cell.size = std::max(4, int(p + n - start));
    return offset + cell.size <= m_usable;
  }
  if ((n = ReadVarint(p, end, value)) == 0 || value > quint64(kLargestPayload)) return false;
  p += n;
  cell.payload = qint64(value);
  if (m_type == LeafTable) {
    if ((n = ReadVarint(p, end, value)) == 0) return false;
    p += n;
    cell.rowid = qint64(value);
  }
  cell.localBytes =
      cell.payload <= m_maxLocal ? int(cell.payload) : SpilledLocalBytes(cell.payload, m_usable, m_maxLocal);
  cell.local = p;
  const bool overflows = cell.localBytes < cell.payload;
  const qint64 size = (p - start) + cell.localBytes + (overflows ? 4 : 0);
  // Must come before the overflow page number is read, as those four bytes follow the local part.
  if (offset + size > m_usable) return false;
  cell.overflow = overflows ? Read4(p + cell.localBytes) : 0;
  cell.size = std::max<int>(4, int(size));
  // Checked again because the minimum of 4 may have raised the size: a 3-byte cell ending at the
  // page's end passes above and fails here.
  return offset + cell.size <= m_usable;
}

}  // namespace plat::db
