/*
 * Encodes integers, doubles and UTF-16 text as little-endian bytes at the end of a borrowed
 * buffer, and frames them as records: Begin() writes a zero length that End() later overwrites
 * with the real one. Only one record is open at a time, because both work from the same stored
 * start.
 */
#include "platform/export/Biff8Records.h"

#include <QtEndian>
#include <cstring>

namespace plat::exporter {

void Biff8Records::Begin(quint16 type) {
  m_recordStart = m_out.size();
  Put16(type);
  Put16(0);
}

void Biff8Records::End() { qToLittleEndian(quint16(BodySize()), m_out.data() + m_recordStart + 2); }

void Biff8Records::Put16(quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  m_out.append(b, 2);
}

void Biff8Records::Put32(quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  m_out.append(b, 4);
}

void Biff8Records::PutDouble(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  char b[8];
  qToLittleEndian(bits, b);
  m_out.append(b, 8);
}

void Biff8Records::PutChars(const QString& text, int from, int count) {
  const int at = m_out.size();
  m_out.resize(at + 2 * count);
  qToLittleEndian<quint16>(text.utf16() + from, count, m_out.data() + at);
}

// The count is a single byte, so callers keep the text within 255 UTF-16 units.
void Biff8Records::PutShortString(const QString& text) {
  Put8(quint8(text.size()));
  Put8(0x01);
  PutChars(text, 0, text.size());
}

void Biff8Records::PutString(const QString& text) {
  Put16(quint16(text.size()));
  Put8(0x01);
  PutChars(text, 0, text.size());
}

}  // namespace plat::exporter
