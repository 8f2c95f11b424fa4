#pragma once
// One decrypted page of a b-tree as the engine lays it out: its header, its
// cells and its free blocks, read with every offset checked against the
// page. Read() also checks the page's layout as the engine's page check
// does: every cell and free block inside the content area, none
// overlapping another, the bytes left over counted as the header says.
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace plat::db {

// A varint of the file format at `p` (at most 9 bytes, none read at or past
// `end`): its bytes, or 0 when it runs past `end`. Most are one byte.
int ReadLongVarint(const unsigned char* p, const unsigned char* end, quint64& value);
inline int ReadVarint(const unsigned char* p, const unsigned char* end, quint64& value) {
  if (p < end && *p < 0x80) {
    value = *p;
    return 1;
  }
  return ReadLongVarint(p, end, value);
}

inline quint32 Read4(const unsigned char* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}
inline int Read2(const unsigned char* p) { return (int(p[0]) << 8) | int(p[1]); }

// One cell of a b-tree page.
struct BtreeCell {
  quint32 child = 0;                     // the page left of it (interior pages)
  qint64 rowid = 0;                      // table pages
  qint64 payload = 0;                    // bytes of its record (index pages, table leaves)
  const unsigned char* local = nullptr;  // the part of the record on the page
  int localBytes = 0;
  quint32 overflow = 0;  // the first page the record continues on, or 0
  int size = 0;          // bytes the cell takes on the page
};

class BtreePage {
 public:
  enum Kind : int { InteriorIndex = 2, InteriorTable = 5, LeafIndex = 10, LeafTable = 13 };

  // Takes the page `data` of `usable` bytes (the page less the cipher's
  // reserved bytes); the header starts at 100 on page 1. False when the
  // page is not a b-tree page or its layout does not hold.
  bool Read(const unsigned char* data, quint32 page, int usable);

  int Type() const { return m_type; }
  bool Leaf() const { return m_type == LeafIndex || m_type == LeafTable; }
  bool Table() const { return m_type == InteriorTable || m_type == LeafTable; }
  int Cells() const { return m_cells; }
  quint32 RightChild() const { return m_rightChild; }
  // Cell `i`, as Read parsed it.
  const BtreeCell& Cell(int i) const { return m_parsed[size_t(i)]; }

  // How much of a record of `payload` bytes a page of `usable` bytes holds
  // itself, for a table's leaf or an index.
  static int LocalBytes(qint64 payload, int usable, bool tableLeaf) {
    const int maxLocal = MaxLocal(usable, tableLeaf);
    if (payload <= maxLocal) return int(payload);
    return SpilledLocalBytes(payload, usable, maxLocal);
  }

 private:
  // The most of a record a cell holds on its page.
  static int MaxLocal(int usable, bool tableLeaf) {
    return tableLeaf ? usable - 35 : (usable - 12) * 64 / 255 - 23;
  }
  // LocalBytes of a record that continues on overflow pages.
  static int SpilledLocalBytes(qint64 payload, int usable, int maxLocal);
  bool ParseCell(int offset, BtreeCell& cell) const;

  const unsigned char* m_data = nullptr;
  int m_usable = 0;
  int m_header = 0;
  int m_type = 0;
  int m_cells = 0;
  quint32 m_rightChild = 0;
  int m_maxLocal = 0;               // the most of a record its cells hold on the page (LocalBytes)
  std::vector<BtreeCell> m_parsed;  // kept from page to page: a page object is reused
};

}  // namespace plat::db
