#include "platform/sheet/Biff8Strings.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

#include "platform/base/AppException.h"

namespace plat::sheet {
namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint16 kRecordSst = 0x00FC;
constexpr quint16 kRecordContinue = 0x003C;

[[noreturn]] void Fail() { throw FileError(QStringLiteral("工作簿的结构无法识别")); }

quint16 U16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) Fail();
  return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 U32(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) Fail();
  return qFromLittleEndian<quint32>(b.constData() + at);
}

// The streams of an OLE2 compound file, as far as the workbook needs them.
class Container {
 public:
  explicit Container(QByteArray file) : m_file(std::move(file)) {
    if (m_file.size() < 512) Fail();
    const int shift = U16(m_file, 0x1E);
    if (shift != 9 && shift != 12) Fail();
    m_sectorSize = 1 << shift;
    const int miniShift = U16(m_file, 0x20);
    if (miniShift < 1 || miniShift > 12) Fail();
    m_miniSize = 1 << miniShift;
    m_cutoff = U32(m_file, 0x38);
    // The FAT sectors: 109 in the header, more in the DIFAT chain.
    QVector<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) fatSectors << U32(m_file, 0x4C + 4 * i);
    quint32 difat = U32(m_file, 0x44);
    for (int guard = 0; difat < kEndOfChain && guard < 100000; ++guard) {
      const QByteArray sector = Sector(difat);
      const int per = m_sectorSize / 4 - 1;
      for (int i = 0; i < per; ++i) fatSectors << U32(sector, 4 * i);
      difat = U32(sector, 4 * per);
    }
    const quint32 fatCount = U32(m_file, 0x2C);
    for (quint32 i = 0; i < fatCount && i < quint32(fatSectors.size()); ++i) {
      if (fatSectors[int(i)] >= kEndOfChain) continue;
      const QByteArray sector = Sector(fatSectors[int(i)]);
      for (int k = 0; k < m_sectorSize / 4; ++k) m_fat << U32(sector, 4 * k);
    }
    m_directory = Chain(
        U32(m_file, 0x30), m_fat, [this](quint32 s) { return Sector(s); }, m_sectorSize);
    const QByteArray miniFat = Chain(
        U32(m_file, 0x3C), m_fat, [this](quint32 s) { return Sector(s); }, m_sectorSize);
    for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4) m_miniFat << U32(miniFat, at);
  }

  // The stream of the first directory entry named one of `names`; empty when none.
  QByteArray Stream(const QStringList& names) {
    QByteArray miniStream;
    bool miniRead = false;
    for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
      const int type = uchar(m_directory[at + 0x42]);
      const int nameBytes = U16(m_directory, at + 0x40);
      if (type != 2 || nameBytes < 2 || nameBytes > 64) continue;
      const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(m_directory.constData() + at),
                                              nameBytes / 2 - 1);
      if (!names.contains(name, Qt::CaseInsensitive)) continue;
      const quint32 start = U32(m_directory, at + 0x74);
      const quint32 size = U32(m_directory, at + 0x78);
      QByteArray data;
      if (size < m_cutoff) {
        if (!miniRead) {
          const quint32 rootStart = U32(m_directory, 0x74);
          miniStream = Chain(
              rootStart, m_fat, [this](quint32 s) { return Sector(s); }, m_sectorSize);
          miniRead = true;
        }
        data = Chain(
            start, m_miniFat, [&miniStream, this](quint32 s) { return Piece(miniStream, s, m_miniSize); },
            m_miniSize);
      } else {
        data = Chain(
            start, m_fat, [this](quint32 s) { return Sector(s); }, m_sectorSize);
      }
      if (data.size() < qsizetype(size)) Fail();
      return data.left(size);
    }
    return QByteArray();
  }

 private:
  QByteArray Sector(quint32 index) const { return Piece(m_file, index + 1, m_sectorSize); }
  static QByteArray Piece(const QByteArray& from, quint32 index, int size) {
    const qsizetype at = qsizetype(index) * size;
    if (at < 0 || at + size > from.size()) Fail();
    return from.mid(at, size);
  }
  template <class Read>
  static QByteArray Chain(quint32 start, const QVector<quint32>& table, Read read, int unit) {
    QByteArray data;
    quint32 s = start;
    for (qsizetype guard = 0; s < kEndOfChain; ++guard) {
      if (s == kFreeSector || s >= quint32(table.size()) || guard > table.size()) Fail();
      data += read(s);
      s = table[int(s)];
    }
    Q_UNUSED(unit);
    return data;
  }

  QByteArray m_file;
  int m_sectorSize = 512;
  int m_miniSize = 64;
  quint32 m_cutoff = 4096;
  QVector<quint32> m_fat;
  QVector<quint32> m_miniFat;
  QByteArray m_directory;
};

// The SST record body and its CONTINUE records, read across their borders.
class SstReader {
 public:
  explicit SstReader(QVector<QByteArray> parts) : m_parts(std::move(parts)) {}

  QByteArray Bytes(int n) {
    QByteArray out;
    while (out.size() < n) {
      NextPartIfDone();
      const QByteArray& part = m_parts[m_part];
      const int take = std::min<qsizetype>(n - out.size(), part.size() - m_at);
      out += part.mid(m_at, take);
      m_at += take;
    }
    return out;
  }
  // cch characters; a border inside them starts with a new option byte.
  QString Chars(int cch, bool highByte) {
    QString text;
    while (text.size() < cch) {
      if (m_at >= m_parts[m_part].size()) {
        if (m_part + 1 >= m_parts.size()) Fail();
        ++m_part;
        m_at = 0;
        highByte = (uchar(Bytes(1)[0]) & 0x01) != 0;
      }
      const QByteArray& part = m_parts[m_part];
      const int width = highByte ? 2 : 1;
      const int fit = int(std::min<qsizetype>(cch - text.size(), (part.size() - m_at) / width));
      if (fit == 0) Fail();
      if (highByte) {
        for (int i = 0; i < fit; ++i) text += QChar(U16(part, m_at + 2 * i));
      } else {
        text += QString::fromLatin1(part.constData() + m_at, fit);
      }
      m_at += fit * width;
    }
    return text;
  }

 private:
  void NextPartIfDone() {
    while (m_at >= m_parts[m_part].size()) {
      if (m_part + 1 >= m_parts.size()) Fail();
      ++m_part;
      m_at = 0;
    }
  }
  QVector<QByteArray> m_parts;
  int m_part = 0;
  qsizetype m_at = 0;
};

}  // namespace

QStringList ReadBiff8SharedStrings(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("无法打开文件：") + path);
  Container container(file.readAll());
  const QByteArray stream = container.Stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
  QVector<QByteArray> parts;
  for (qsizetype at = 0; at + 4 <= stream.size();) {
    const quint16 type = U16(stream, at);
    const quint16 length = U16(stream, at + 2);
    if (at + 4 + length > stream.size()) Fail();
    if (!parts.isEmpty()) {
      if (type != kRecordContinue) break;
      parts << stream.mid(at + 4, length);
    } else if (type == kRecordSst) {
      parts << stream.mid(at + 4, length);
    }
    at += 4 + length;
  }
  if (parts.isEmpty()) return {};
  SstReader reader(parts);
  const QByteArray head = reader.Bytes(8);
  const quint32 unique = U32(head, 4);
  QStringList texts;
  for (quint32 i = 0; i < unique; ++i) {
    const QByteArray h = reader.Bytes(3);
    const int cch = U16(h, 0);
    const int flags = uchar(h[2]);
    int runs = 0;
    quint32 ext = 0;
    if (flags & 0x08) runs = U16(reader.Bytes(2), 0);
    if (flags & 0x04) ext = U32(reader.Bytes(4), 0);
    texts << reader.Chars(cch, (flags & 0x01) != 0);
    if (runs > 0) reader.Bytes(4 * runs);
    if (ext > 0) {
      if (ext > 1u << 24) Fail();
      reader.Bytes(int(ext));
    }
  }
  return texts;
}

}  // namespace plat::sheet
