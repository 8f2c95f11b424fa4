#pragma once
// Archives of many entries, written fast for the tests and benchmarks of the
// readers that must refuse them: one empty stored file, and a central
// directory that names it `entries` times ("s0.fr3", "s1.fr3"...), closed by
// an end record that gives the count as asked: as it is (below 65536), modulo
// 65536 as some tools write it, or in a ZIP64 end record found through its
// locator (`declared` there, the true count when -1).
#include <QByteArray>

#include "support/HandZip.h"

namespace testsupport {

enum class EntryCountRecord { Plain, Modulo65536, Zip64 };

inline QByteArray ManyEntryArchive(qint64 entries, EntryCountRecord record, qint64 declared = -1) {
  QByteArray out;
  const QByteArray first = "s0.fr3";
  Put<quint32>(out, 0x04034b50);
  Put<quint16>(out, 20);
  Put<quint16>(out, 0);  // flags
  Put<quint16>(out, 0);  // stored
  Put<quint16>(out, 0);  // time
  Put<quint16>(out, 0x21);
  Put<quint32>(out, 0);  // crc of nothing
  Put<quint32>(out, 0);
  Put<quint32>(out, 0);
  Put<quint16>(out, quint16(first.size()));
  Put<quint16>(out, 0);
  out.append(first);
  const quint64 start = quint64(out.size());
  out.reserve(out.size() + entries * 60 + 200);
  for (qint64 i = 0; i < entries; ++i) {
    const QByteArray name = "s" + QByteArray::number(i) + ".fr3";
    Put<quint32>(out, 0x02014b50);
    Put<quint16>(out, 20 | (3 << 8));
    Put<quint16>(out, 20);
    Put<quint16>(out, 0);
    Put<quint16>(out, 0);
    Put<quint16>(out, 0);
    Put<quint16>(out, 0x21);
    Put<quint32>(out, 0);
    Put<quint32>(out, 0);
    Put<quint32>(out, 0);
    Put<quint16>(out, quint16(name.size()));
    Put<quint16>(out, 0);  // extra
    Put<quint16>(out, 0);  // comment
    Put<quint16>(out, 0);  // disk
    Put<quint16>(out, 0);  // internal attributes
    Put<quint32>(out, quint32(0100644) << 16);
    Put<quint32>(out, 0);  // every header names the one local file
    out.append(name);
  }
  const quint64 size = quint64(out.size()) - start;
  quint16 shortCount = quint16(entries % 65536);
  if (record == EntryCountRecord::Zip64) {
    const quint64 zip64At = quint64(out.size());
    const quint64 count = declared < 0 ? quint64(entries) : quint64(declared);
    Put<quint32>(out, 0x06064b50);
    Put<quint64>(out, 44);
    Put<quint16>(out, 45);
    Put<quint16>(out, 45);
    Put<quint32>(out, 0);
    Put<quint32>(out, 0);
    Put<quint64>(out, count);
    Put<quint64>(out, count);
    Put<quint64>(out, size);
    Put<quint64>(out, start);
    Put<quint32>(out, 0x07064b50);
    Put<quint32>(out, 0);
    Put<quint64>(out, zip64At);
    Put<quint32>(out, 1);
    shortCount = 0xFFFF;
  }
  Put<quint32>(out, 0x06054b50);
  Put<quint16>(out, 0);
  Put<quint16>(out, 0);
  Put<quint16>(out, shortCount);
  Put<quint16>(out, shortCount);
  Put<quint32>(out, record == EntryCountRecord::Zip64 ? 0xFFFFFFFFU : quint32(size));
  Put<quint32>(out, record == EntryCountRecord::Zip64 ? 0xFFFFFFFFU : quint32(start));
  Put<quint16>(out, 0);
  return out;
}

}  // namespace testsupport
