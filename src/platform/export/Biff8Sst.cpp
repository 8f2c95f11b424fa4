/*
 * Gives each distinct text one index and counts all uses, then writes the texts in index order
 * with a position index after them.
 */
#include "platform/export/Biff8Sst.h"

#include "platform/export/Biff8Records.h"

namespace plat::exporter {

quint32 Biff8Sst::Add(const QString& text) {
  ++m_total;
  auto it = m_index.constFind(text);
  if (it != m_index.constEnd()) return *it;
  const quint32 index = quint32(m_strings.size());
  m_strings.append(text);
  m_index.insert(text, index);
  return index;
}

void Biff8Sst::Write(Biff8Records& records, quint32 streamOffset) const {
  struct BucketStart {
    quint32 streamPosition;
    quint16 recordOffset;
  };
  // Excel's bucket size: at most 128 buckets, at least 8 strings each.
  const int perBucket = qMax(8, UniqueCount() / 128 + 1);
  // Example for the bucket size: 2000 strings give 2000 / 128 + 1 = 16 per bucket, so 125 buckets.
  QVector<BucketStart> buckets;

  constexpr int kHeader = 3;  // character count (2) + flags (1)
  records.Begin(Biff8Records::kSst);
  records.Put32(m_total);
  records.Put32(quint32(m_strings.size()));
  for (int s = 0; s < m_strings.size(); ++s) {
    const QString& text = m_strings[s];
    // The header and the first character stay together in one record.
    const int needed = kHeader + (text.isEmpty() ? 0 : 2);
    // With 8219 bytes used, 5 more just fit; with 8220 the string moves to a new record.
    if (records.BodySize() + needed > Biff8Records::kMaxBody) {
      records.End();
      records.Begin(Biff8Records::kContinue);
    }
    // Taken after the possible switch to a new record, so both offsets refer to the record that
    // really holds the string.
    if (s % perBucket == 0) {
      buckets.append({streamOffset + quint32(records.Out().size()),
                      quint16(records.Out().size() - records.RecordStart())});
    }
    records.Put16(quint16(text.size()));
    records.Put8(0x01);
    int done = 0;
    while (done < text.size()) {
      const int room = (Biff8Records::kMaxBody - records.BodySize()) / 2;
      // Also true with one byte left, since 1 / 2 is 0: a character is never split between
      // records.
      if (room == 0) {
        // A string continued in the next record repeats its flags byte there.
        records.End();
        records.Begin(Biff8Records::kContinue);
        records.Put8(0x01);
        continue;
      }
      const int count = qMin(room, int(text.size()) - done);
      records.PutChars(text, done, count);
      done += count;
    }
  }
  records.End();

  records.Begin(Biff8Records::kExtSst);
  records.Put16(quint16(perBucket));
  for (const BucketStart& b : buckets) {
    records.Put32(b.streamPosition);
    records.Put16(b.recordOffset);
    records.Put16(0);
  }
  records.End();
}

}  // namespace plat::exporter
