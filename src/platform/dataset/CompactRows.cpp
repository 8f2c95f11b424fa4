#include "platform/dataset/CompactRows.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace plat::db {
namespace {

constexpr int kBlockShift = 10;  // 1024 rows a block
constexpr int kBlockRows = 1 << kBlockShift;

// After this many texts a column whose distinct texts are more than three in
// four of them is not looked up any more (codes, remarks); no column looks up
// more than kMaxShared distinct texts.
constexpr int kTrialTexts = 16384;
constexpr std::size_t kMaxShared = 65536;

bool TestBit(const quint64* words, int bit) { return (words[bit >> 6] >> (bit & 63)) & 1u; }
void SetBit(quint64* words, int bit) { words[bit >> 6] |= quint64(1) << (bit & 63); }
void ClearBit(quint64* words, int bit) { words[bit >> 6] &= ~(quint64(1) << (bit & 63)); }

bool WholeNumberKind(FieldKind kind) { return kind == FieldKind::Integer || kind == FieldKind::Int64; }

}  // namespace

// The texts of a String column. A text is kept as its UTF-8 bytes in blocks
// and its cells hold the bytes' place and length (the top bit set); the
// QString is made when the cell is read. A text that comes again is made a
// QString once, held in `shared`, and every cell of it holds its position
// there (the first cell is corrected when the second comes). While the column
// is filled, its texts are found by their bytes in an open-addressing table;
// a column whose texts hardly repeat (codes, remarks) stops looking after its
// first thousands.
struct CompactRows::TextColumn {
  static constexpr quint64 kInBytes = quint64(1) << 63;
  static constexpr int kLengthBits = 24;
  static constexpr quint32 kBlockBytes = 1 << 16;

  struct Entry {
    quint64 cell;  // the bytes, or the position in `shared` once it came again
    int firstRow;  // the row of its first cell while that holds the bytes, else -1
  };
  // What a new cell holds; `patchRow` >= 0: that row's cell must hold it too.
  struct Interned {
    quint64 cell;
    int patchRow = -1;
  };

  std::vector<QString> shared;
  std::vector<std::unique_ptr<char[]>> blocks;  // each kBlockBytes, the first one firstCapacity
  quint32 firstCapacity = 1024;
  quint32 blockUsed = 0;  // of the last block

  bool looking = true;
  int reads = 0;
  std::vector<Entry> entries;
  std::vector<quint64> buckets;  // hash << 32 | (entry + 1); 0 = free

  static quint32 Hash(std::string_view key) {
    const std::size_t h = std::hash<std::string_view>{}(key);
    return quint32(h ^ (quint64(h) >> 32));
  }

  static bool InBytes(quint64 cell) { return cell & kInBytes; }
  static int Length(quint64 cell) { return int(cell & ((quint64(1) << kLengthBits) - 1)); }
  const char* Bytes(quint64 cell) const {
    const quint64 offset = (cell & ~kInBytes) >> kLengthBits;
    return blocks[offset / kBlockBytes].get() + offset % kBlockBytes;
  }

  quint64 Share(QString&& text) {
    shared.push_back(std::move(text));
    return shared.size() - 1;
  }

  quint64 Keep(const char* utf8, int length) {
    if (quint32(length) > kBlockBytes) return Share(QString::fromUtf8(utf8, length));
    if (blocks.size() == 1 && blockUsed + quint32(length) > firstCapacity && firstCapacity < kBlockBytes) {
      // The first block grows up to a full block, so that a small result
      // takes little; the places of the texts in it stay.
      while (blockUsed + quint32(length) > firstCapacity && firstCapacity < kBlockBytes) firstCapacity *= 2;
      auto bigger = std::make_unique_for_overwrite<char[]>(firstCapacity);
      std::memcpy(bigger.get(), blocks[0].get(), blockUsed);
      blocks[0] = std::move(bigger);
    }
    if (blocks.empty() || blockUsed + quint32(length) > (blocks.size() == 1 ? firstCapacity : kBlockBytes)) {
      if (blocks.empty()) {
        while (quint32(length) > firstCapacity) firstCapacity *= 2;
      }
      const quint32 capacity = blocks.empty() ? firstCapacity : kBlockBytes;
      blocks.push_back(std::make_unique_for_overwrite<char[]>(capacity));
      blockUsed = 0;
    }
    const quint64 offset = quint64(blocks.size() - 1) * kBlockBytes + blockUsed;
    std::memcpy(blocks.back().get() + blockUsed, utf8, std::size_t(length));
    blockUsed += quint32(length);
    return kInBytes | offset << kLengthBits | quint64(length);
  }

  QString Text(quint64 cell) const {
    return InBytes(cell) ? QString::fromUtf8(Bytes(cell), Length(cell)) : shared[cell];
  }

  void Grow() {
    std::vector<quint64> bigger(buckets.empty() ? 1024 : buckets.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (const quint64 bucket : buckets) {
      if (!bucket) continue;
      std::size_t s = (bucket >> 32) & mask;
      while (bigger[s]) s = (s + 1) & mask;
      bigger[s] = bucket;
    }
    buckets.swap(bigger);
  }

  void StopLooking() {
    looking = false;
    entries = {};
    buckets = {};
  }

  bool Matches(const Entry& e, std::string_view key) const {
    if (!InBytes(e.cell)) return shared[e.cell] == QString::fromUtf8(key.data(), qsizetype(key.size()));
    return std::size_t(Length(e.cell)) == key.size() &&
           std::memcmp(Bytes(e.cell), key.data(), key.size()) == 0;
  }

  Interned Intern(const char* utf8, int length, int row) {
    if (!looking) return {Keep(utf8, length)};
    ++reads;
    const std::string_view key(utf8, std::size_t(length));
    const quint32 hash = Hash(key);
    if (buckets.empty()) Grow();
    const std::size_t mask = buckets.size() - 1;
    std::size_t s = hash & mask;
    for (; buckets[s]; s = (s + 1) & mask) {
      if (quint32(buckets[s] >> 32) != hash) continue;
      Entry& e = entries[quint32(buckets[s]) - 1];
      if (!Matches(e, key)) continue;
      if (e.firstRow < 0) return {e.cell};
      const Interned second{Share(QString::fromUtf8(utf8, length)), e.firstRow};
      e = {second.cell, -1};
      return second;
    }
    const Interned first{Keep(utf8, length)};
    if (entries.size() >= kMaxShared ||
        (reads >= kTrialTexts && entries.size() * 4 > std::size_t(reads) * 3)) {
      StopLooking();
      return first;
    }
    entries.push_back({first.cell, InBytes(first.cell) ? row : -1});
    buckets[s] = quint64(hash) << 32 | entries.size();
    if (entries.size() * 2 > buckets.size()) Grow();
    return first;
  }
};

// A block of rows packed column by column (see the header). Column c's cells
// are `width` bytes each from `offset` in `bytes`, little-endian, plus `base`;
// its NULL and "kept whole" bits, when it has any, are words of `bits`.
struct CompactRows::PackedBlock {
  static constexpr quint32 kNone = ~quint32(0);
  struct Column {
    quint64 base = 0;
    quint32 offset = 0;
    quint32 nulls = kNone;  // first word in `bits`
    quint32 whole = kNone;
    int width = 0;
  };
  int rows = 0;
  std::vector<Column> columns;
  std::unique_ptr<quint8[]> bytes;  // with 8 bytes to spare at the end: a cell is read as one word
  std::vector<quint64> bits;

  quint64 Load(const Column& c, int row) const {
    if (c.width == 0) return c.base;
    quint64 v;
    std::memcpy(&v, bytes.get() + c.offset + std::size_t(row) * std::size_t(c.width), sizeof v);
    if (c.width < 8) v &= (quint64(1) << (8 * c.width)) - 1;
    return c.base + v;
  }

  // Row `row` of column `c`: false for a NULL, else its bits and whether it is kept whole.
  bool Read(const Column& c, int row, quint64& value, bool& keptWhole) const {
    if (c.nulls != kNone && TestBit(bits.data() + c.nulls, row)) return false;
    keptWhole = c.whole != kNone && TestBit(bits.data() + c.whole, row);
    value = Load(c, row);
    return true;
  }
};

static_assert(std::endian::native == std::endian::little, "packed cells are read as little-endian words");

CompactRows::CompactRows(const QVector<FieldDef>& fields)
    : m_fields(fields), m_texts(fields.size()), m_whole(fields.size()) {
  m_maskWords = int((fields.size() + 63) / 64);
  m_stride = 2 * m_maskWords + int(fields.size());
  for (int i = 0; i < fields.size(); ++i) {
    if (fields[i].kind == FieldKind::String) m_texts[i] = std::make_unique<TextColumn>();
  }
  m_emptyRow.assign(std::size_t(m_stride), 0);
  for (int c = 0; c < ColumnCount(); ++c) SetBit(m_emptyRow.data(), c);  // every cell NULL
}

CompactRows::~CompactRows() = default;

quint64* CompactRows::Row(int row) const {
  return m_blocks[std::size_t(row) >> kBlockShift].get() + std::size_t(row & (kBlockRows - 1)) * m_stride;
}

bool CompactRows::Packed(std::size_t block) const { return block < m_packed.size() && m_packed[block]; }

void CompactRows::AppendRow() {
  // Rows added after the filling ended go into the last block opened again.
  if (m_rows > 0 && Packed(m_blocks.size() - 1)) {
    Unpack(m_blocks.size() - 1);
    if (m_blocks.size() == 1) m_firstCapacity = kBlockRows;
  }
  if (m_rows == m_firstCapacity && m_rows < kBlockRows) {
    // The first block grows up to a full block, so that a small result takes
    // little.
    const int capacity = std::min(std::max(2 * m_firstCapacity, 16), kBlockRows);
    auto bigger = std::make_unique_for_overwrite<quint64[]>(std::size_t(capacity) * m_stride);
    if (m_rows > 0) std::memcpy(bigger.get(), m_blocks[0].get(), sizeof(quint64) * m_stride * m_rows);
    if (m_blocks.empty()) m_blocks.emplace_back();
    m_blocks[0] = std::move(bigger);
    m_firstCapacity = capacity;
  } else if (m_rows >= kBlockRows && (m_rows & (kBlockRows - 1)) == 0) {
    Pack(m_blocks.size() - 1);
    m_blocks.push_back(std::make_unique_for_overwrite<quint64[]>(std::size_t(kBlockRows) * m_stride));
  }
  ++m_rows;
  if (m_stride > 0) std::memcpy(LastRow(), m_emptyRow.data(), sizeof(quint64) * m_stride);
}

void CompactRows::SetCell(int column, quint64 bits, bool whole) {
  quint64* row = LastRow();
  ClearBit(row, column);
  if (whole) {
    SetBit(row + m_maskWords, column);
  } else {
    ClearBit(row + m_maskWords, column);
  }
  row[2 * m_maskWords + column] = bits;
}

void CompactRows::SetInteger(int column, qint64 value) { SetCell(column, quint64(value), false); }

void CompactRows::SetFloat(int column, double value) {
  SetCell(column, std::bit_cast<quint64>(value), false);
}

void CompactRows::SetText(int column, const char* utf8, int length) {
  const TextColumn::Interned text = m_texts[column]->Intern(utf8, length, m_rows - 1);
  SetCell(column, text.cell, false);
  // A first cell in a block packed meanwhile keeps the text's bytes: it reads
  // the same text, made when it is read.
  if (text.patchRow >= 0 && !Packed(std::size_t(text.patchRow) >> kBlockShift))
    Row(text.patchRow)[2 * m_maskWords + column] = text.cell;
}

void CompactRows::SetValue(int column, const QVariant& value) {
  if (!value.isValid()) {
    SetBit(LastRow(), column);
    return;
  }
  quint64 bits = 0;
  if (Encode(m_fields[column].kind, value, bits)) {
    if (m_fields[column].kind == FieldKind::String) bits = m_texts[column]->Share(value.toString());
    SetCell(column, bits, false);
    return;
  }
  m_whole[column].push_back(value);
  SetCell(column, m_whole[column].size() - 1, true);
}

bool CompactRows::Encode(FieldKind kind, const QVariant& value, quint64& bits) const {
  const int type = value.typeId();
  switch (kind) {
    case FieldKind::String:
      return type == QMetaType::QString;  // the position is given by the caller
    case FieldKind::Integer:
      if (type != QMetaType::Int) return false;
      bits = quint64(qint64(value.toInt()));
      return true;
    case FieldKind::Int64:
      if (type != QMetaType::LongLong) return false;
      bits = quint64(value.toLongLong());
      return true;
    case FieldKind::Boolean:
      if (type != QMetaType::Bool) return false;
      bits = value.toBool() ? 1 : 0;
      return true;
    case FieldKind::Float:
      if (type != QMetaType::Double) return false;
      bits = std::bit_cast<quint64>(value.toDouble());
      return true;
    case FieldKind::Date: {
      if (type != QMetaType::QDate || !value.toDate().isValid()) return false;
      bits = quint64(value.toDate().toJulianDay());
      return true;
    }
    case FieldKind::Time: {
      if (type != QMetaType::QTime || !value.toTime().isValid()) return false;
      bits = quint64(value.toTime().msecsSinceStartOfDay());
      return true;
    }
    case FieldKind::DateTime: {
      if (type != QMetaType::QDateTime) return false;
      const QDateTime dt = value.toDateTime();
      if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime) return false;
      bits = quint64(dt.toMSecsSinceEpoch());
      return true;
    }
    case FieldKind::Blob:
      return false;
  }
  return false;
}

QVariant CompactRows::Decode(FieldKind kind, quint64 bits) const {
  switch (kind) {
    case FieldKind::Integer:
      return QVariant(int(qint64(bits)));
    case FieldKind::Int64:
      return QVariant(qint64(bits));
    case FieldKind::Boolean:
      return QVariant(bits != 0);
    case FieldKind::Float:
      return QVariant(std::bit_cast<double>(bits));
    case FieldKind::Date:
      return QVariant(QDate::fromJulianDay(qint64(bits)));
    case FieldKind::Time:
      return QVariant(QTime::fromMSecsSinceStartOfDay(int(qint64(bits))));
    case FieldKind::DateTime:
      return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(bits), Qt::LocalTime));
    case FieldKind::String:
    case FieldKind::Blob:
      break;
  }
  return {};
}

bool CompactRows::Cell(int row, int column, quint64& bits, bool& whole) const {
  const std::size_t block = std::size_t(row) >> kBlockShift;
  if (Packed(block)) {
    const PackedBlock& packed = *m_packed[block];
    return packed.Read(packed.columns[std::size_t(column)], row & (kBlockRows - 1), bits, whole);
  }
  const quint64* cells = Row(row);
  if (TestBit(cells, column)) return false;
  whole = TestBit(cells + m_maskWords, column);
  bits = cells[2 * m_maskWords + column];
  return true;
}

bool CompactRows::IsNull(int row, int column) const {
  quint64 bits;
  bool whole;
  return column < 0 || column >= ColumnCount() || !Cell(row, column, bits, whole);
}

QVariant CompactRows::Value(int row, int column) const {
  if (column < 0 || column >= ColumnCount()) return {};
  quint64 bits = 0;
  bool whole = false;
  if (!Cell(row, column, bits, whole)) return {};
  if (whole) return m_whole[column][bits];
  if (m_fields[column].kind == FieldKind::String) return QVariant(m_texts[column]->Text(bits));
  return Decode(m_fields[column].kind, bits);
}

void CompactRows::Pack(std::size_t block) {
  const quint64* cells = m_blocks[block].get();
  const int rows = std::min(kBlockRows, m_rows - int(block << kBlockShift));
  auto packed = std::make_unique<PackedBlock>();
  packed->rows = rows;
  packed->columns.resize(std::size_t(ColumnCount()));
  const int maskWords = (rows + 63) / 64;
  std::size_t bytes = 0;
  for (int c = 0; c < ColumnCount(); ++c) {
    PackedBlock::Column& column = packed->columns[std::size_t(c)];
    quint64 low = ~quint64(0);
    quint64 high = 0;
    bool nulls = false;
    bool whole = false;
    for (int r = 0; r < rows; ++r) {
      const quint64* row = cells + std::size_t(r) * m_stride;
      if (TestBit(row, c)) {
        nulls = true;
        continue;
      }
      whole = whole || TestBit(row + m_maskWords, c);
      low = std::min(low, row[2 * m_maskWords + c]);
      high = std::max(high, row[2 * m_maskWords + c]);
    }
    column.base = low <= high ? low : 0;
    const quint64 span = low <= high ? high - low : 0;
    column.width = span == 0 ? 0 : (std::bit_width(span) + 7) / 8;
    column.offset = quint32(bytes);
    bytes += std::size_t(rows) * std::size_t(column.width);
    if (nulls) {
      column.nulls = quint32(packed->bits.size());
      packed->bits.resize(packed->bits.size() + std::size_t(maskWords), 0);
    }
    if (whole) {
      column.whole = quint32(packed->bits.size());
      packed->bits.resize(packed->bits.size() + std::size_t(maskWords), 0);
    }
  }
  packed->bytes = std::make_unique<quint8[]>(bytes + sizeof(quint64));
  for (int c = 0; c < ColumnCount(); ++c) {
    const PackedBlock::Column& column = packed->columns[std::size_t(c)];
    quint8* out = packed->bytes.get() + column.offset;
    for (int r = 0; r < rows; ++r) {
      const quint64* row = cells + std::size_t(r) * m_stride;
      if (TestBit(row, c)) {
        SetBit(packed->bits.data() + column.nulls, r);
      } else {
        if (TestBit(row + m_maskWords, c)) SetBit(packed->bits.data() + column.whole, r);
        const quint64 v = row[2 * m_maskWords + c] - column.base;
        std::memcpy(out + std::size_t(r) * std::size_t(column.width), &v, std::size_t(column.width));
      }
    }
  }
  packed->bits.shrink_to_fit();
  if (m_packed.size() <= block) m_packed.resize(block + 1);
  m_packed[block] = std::move(packed);
  m_blocks[block].reset();
}

void CompactRows::Unpack(std::size_t block) {
  const PackedBlock& packed = *m_packed[block];
  auto cells = std::make_unique<quint64[]>(std::size_t(kBlockRows) * m_stride);
  for (int r = 0; r < packed.rows; ++r) {
    quint64* row = cells.get() + std::size_t(r) * m_stride;
    for (int c = 0; c < ColumnCount(); ++c) {
      quint64 bits = 0;
      bool whole = false;
      if (!packed.Read(packed.columns[std::size_t(c)], r, bits, whole)) {
        SetBit(row, c);
        continue;
      }
      if (whole) SetBit(row + m_maskWords, c);
      row[2 * m_maskWords + c] = bits;
    }
  }
  m_blocks[block] = std::move(cells);
  m_packed[block].reset();
}

void CompactRows::SetKind(int column, FieldKind kind) {
  const FieldKind old = m_fields[column].kind;
  m_fields[column].kind = kind;
  if (kind == FieldKind::String && !m_texts[column]) m_texts[column] = std::make_unique<TextColumn>();
  if (!(WholeNumberKind(old) && kind == FieldKind::Float)) return;
  // Rare (a column's first fraction after whole numbers): the packed blocks
  // are opened, changed and packed again.
  std::vector<std::size_t> repack;
  for (std::size_t b = 0; b < m_packed.size(); ++b) {
    if (!Packed(b)) continue;
    Unpack(b);
    repack.push_back(b);
  }
  for (int r = 0; r < m_rows; ++r) {
    quint64* row = Row(r);
    if (TestBit(row, column)) continue;
    quint64& bits = row[2 * m_maskWords + column];
    if (TestBit(row + m_maskWords, column)) {
      QVariant& whole = m_whole[column][bits];
      whole = QVariant(whole.toDouble());
    } else {
      bits = std::bit_cast<quint64>(double(qint64(bits)));
    }
  }
  for (const std::size_t b : repack) Pack(b);
}

void CompactRows::FinishFilling() {
  if (m_rows > 0 && !Packed(m_blocks.size() - 1)) Pack(m_blocks.size() - 1);
  for (auto& texts : m_texts) {
    if (!texts) continue;
    texts->StopLooking();
    texts->shared.shrink_to_fit();
  }
  for (auto& whole : m_whole) whole.shrink_to_fit();
}

}  // namespace plat::db
