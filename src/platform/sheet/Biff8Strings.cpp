#include "platform/sheet/Biff8Strings.h"

#include <QFile>
#include <QVector>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/sheet/SheetGrid.h"

namespace plat::sheet {
namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint16 kRecordSst = 0x00FC;
constexpr quint16 kRecordContinue = 0x003C;
constexpr quint16 kRecordEof = 0x000A;
constexpr quint16 kRecordBoundSheet = 0x0085;
constexpr quint16 kRecordDimensions = 0x0200;
constexpr quint16 kRecordLabelSst = 0x00FD;
constexpr quint32 kMaxXlsRows = 65536;
constexpr quint32 kMaxXlsColumns = 256;

[[noreturn]] void Fail() { throw FileError(QStringLiteral("工作簿的结构无法识别")); }

// Little-endian reads, byte by byte: a record may start at any offset.
quint16 U16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) Fail();
  return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}
quint32 U32(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) Fail();
  return quint32(U16(b, at)) | quint32(U16(b, at + 2)) << 16;
}

// A damaged container or workbook: refused with what is wrong with it.
[[noreturn]] void Damaged(const QString& what) {
  throw FileError(QStringLiteral("工作簿已损坏，无法导入：") + what);
}

// The streams of an OLE2 compound file, as far as the workbook needs them.
// Every allocation chain is walked once when the file is opened: a chain that
// loops, leaves the file or is shorter than its stream refuses the file, so
// that no reader after us follows one without end.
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
    m_sectors = quint32(m_file.size() / m_sectorSize - 1);
    const quint32 fatCount = U32(m_file, 0x2C);
    if (fatCount > m_sectors) Damaged(QStringLiteral("分配表比文件还长"));
    // The FAT sectors: 109 in the header, more in the DIFAT chain.
    QVector<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) fatSectors << U32(m_file, 0x4C + 4 * i);
    QVector<bool> seen(int(m_sectors), false);
    for (quint32 difat = U32(m_file, 0x44); difat < kEndOfChain && quint32(fatSectors.size()) < fatCount;) {
      if (difat >= m_sectors) Damaged(QStringLiteral("扇区链指向文件末尾之外"));
      if (seen[int(difat)]) Damaged(QStringLiteral("扇区链形成循环或相互重叠"));
      seen[int(difat)] = true;
      const QByteArray sector = Sector(difat);
      const int per = m_sectorSize / 4 - 1;
      for (int i = 0; i < per; ++i) fatSectors << U32(sector, 4 * i);
      difat = U32(sector, 4 * per);
    }
    if (quint32(fatSectors.size()) < fatCount) Damaged(QStringLiteral("分配表不完整"));
    for (quint32 i = 0; i < fatCount; ++i) {
      if (fatSectors[int(i)] >= m_sectors) Damaged(QStringLiteral("扇区链指向文件末尾之外"));
      const QByteArray sector = Sector(fatSectors[int(i)]);
      for (int k = 0; k < m_sectorSize / 4; ++k) m_fat << U32(sector, 4 * k);
    }
    m_directory = Read(Chain(U32(m_file, 0x30), m_fat, m_sectors), m_file, 1, m_sectorSize);
    const QByteArray miniFat = Read(Chain(U32(m_file, 0x3C), m_fat, m_sectors), m_file, 1, m_sectorSize);
    for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4) m_miniFat << U32(miniFat, at);
    CheckStreams();
  }

  // The stream of the first directory entry named one of `names`; empty when none.
  QByteArray Stream(const QStringList& names) {
    for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
      const int type = uchar(m_directory[at + 0x42]);
      const int nameBytes = U16(m_directory, at + 0x40);
      if (type != 2 || nameBytes < 2 || nameBytes > 64) continue;
      const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(m_directory.constData() + at),
                                              nameBytes / 2 - 1);
      if (!names.contains(name, Qt::CaseInsensitive)) continue;
      return StreamAt(at);
    }
    return QByteArray();
  }

 private:
  // The chains of every stream in the directory: regular streams in the FAT,
  // small ones in the mini FAT within the mini stream. No sector belongs to
  // two chains, so the whole walk visits each sector at most once.
  void CheckStreams() {
    QVector<bool> fatSeen(int(std::min<quint32>(m_sectors, quint32(m_fat.size()))), false);
    Chain(U32(m_file, 0x30), m_fat, m_sectors, &fatSeen);
    Chain(U32(m_file, 0x3C), m_fat, m_sectors, &fatSeen);
    QVector<bool> miniSeen;
    for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
      const int type = uchar(m_directory[at + 0x42]);
      if (type != 2 && type != 5) continue;
      const quint32 size = U32(m_directory, at + 0x78);
      if (size > quint32(m_file.size())) Damaged(QStringLiteral("数据流比文件还长"));
      if (type == 2 && size == 0) continue;
      const bool mini = type == 2 && size < m_cutoff;
      if (mini && miniSeen.isEmpty())
        miniSeen.fill(false, int(std::min<quint32>(MiniSectors(), quint32(m_miniFat.size()))));
      const qsizetype held =
          mini ? qsizetype(Chain(U32(m_directory, at + 0x74), m_miniFat, MiniSectors(), &miniSeen).size()) *
                     m_miniSize
               : qsizetype(Chain(U32(m_directory, at + 0x74), m_fat, m_sectors, &fatSeen).size()) *
                     m_sectorSize;
      if (held < qsizetype(size)) Damaged(QStringLiteral("数据流比它的扇区链还长"));
      if (type == 5) m_miniStreamSize = size;
    }
  }
  quint32 MiniSectors() const { return m_miniStreamSize / quint32(m_miniSize); }

  QByteArray StreamAt(qsizetype at) {
    const quint32 start = U32(m_directory, at + 0x74);
    const quint32 size = U32(m_directory, at + 0x78);
    QByteArray data;
    if (size < m_cutoff) {
      const QByteArray miniStream =
          Read(Chain(U32(m_directory, 0x74), m_fat, m_sectors), m_file, 1, m_sectorSize);
      data = Read(Chain(start, m_miniFat, MiniSectors()), miniStream, 0, m_miniSize);
    } else {
      data = Read(Chain(start, m_fat, m_sectors), m_file, 1, m_sectorSize);
    }
    if (data.size() < qsizetype(size)) Fail();
    return data.left(size);
  }

  QByteArray Sector(quint32 index) const { return Piece(m_file, index + 1, m_sectorSize); }
  static QByteArray Piece(const QByteArray& from, quint32 index, int size) {
    const qsizetype at = qsizetype(index) * size;
    if (at < 0 || at + size > from.size()) Damaged(QStringLiteral("扇区链指向文件末尾之外"));
    return from.mid(at, size);
  }
  // The units of the chain from `start` through `table`, each below `limit`
  // (the units the file or the mini stream holds), every unit at most once;
  // with `claimed`, also none that an earlier chain took.
  static QVector<quint32> Chain(quint32 start, const QVector<quint32>& table, quint32 limit,
                                QVector<bool>* claimed = nullptr) {
    QVector<quint32> units;
    QVector<bool> own;
    if (claimed == nullptr) own.fill(false, int(std::min<quint32>(limit, quint32(table.size()))));
    QVector<bool>& seen = claimed != nullptr ? *claimed : own;
    for (quint32 s = start; s != kEndOfChain;) {
      if (s == kFreeSector) Damaged(QStringLiteral("扇区链中断"));
      if (s >= quint32(seen.size())) Damaged(QStringLiteral("扇区链指向文件末尾之外"));
      if (seen[int(s)]) Damaged(QStringLiteral("扇区链形成循环或相互重叠"));
      seen[int(s)] = true;
      units << s;
      s = table[int(s)];
    }
    return units;
  }
  static QByteArray Read(const QVector<quint32>& units, const QByteArray& from, quint32 offset, int size) {
    QByteArray data;
    data.reserve(units.size() * size);
    for (const quint32 s : units) data += Piece(from, s + offset, size);
    return data;
  }

  QByteArray m_file;
  int m_sectorSize = 512;
  int m_miniSize = 64;
  quint32 m_cutoff = 4096;
  quint32 m_sectors = 0;
  quint32 m_miniStreamSize = 0;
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

// The sheets the workbook lists (BOUNDSHEET records of its globals): each
// must start inside the stream, keep within what an Excel 97-2003 sheet holds
// (DIMENSIONS) and name only texts the shared table holds (LABELSST).
void CheckSheets(const QByteArray& stream, qsizetype textCount, const std::function<bool()>& stop) {
  struct Sheet {
    quint32 offset;
    QString name;
  };
  QVector<Sheet> sheets;
  for (qsizetype at = 0; at + 4 <= stream.size();) {
    const quint16 type = U16(stream, at);
    const quint16 length = U16(stream, at + 2);
    if (at + 4 + length > stream.size()) Fail();
    if (type == kRecordEof) break;
    if (type == kRecordBoundSheet && length >= 8) {
      const qsizetype body = at + 4;
      const int cch = uchar(stream[body + 6]);
      const bool wide = (uchar(stream[body + 7]) & 0x01) != 0;
      QString name;
      for (int i = 0; i < cch && body + 8 + (i + 1) * (wide ? 2 : 1) <= at + 4 + length; ++i)
        name += wide ? QChar(U16(stream, body + 8 + 2 * i)) : QChar(uchar(stream[body + 8 + i]));
      sheets.append({U32(stream, body), name});
    }
    at += 4 + length;
  }
  // The records already checked, by their place in the stream. Every sheet
  // has records of its own: an entry that starts at, or runs into, the
  // records of another (Excel never writes one) is refused. So each record
  // is read once, however many entries the list holds, and the check takes
  // time in step with the stream's size; FreeXL, which reads a sheet once
  // for every entry that names it, never sees such a list.
  std::vector<bool> checked(size_t(stream.size()), false);
  for (const Sheet& sheet : sheets) {
    if (stop && stop()) throw AbortMarker();
    const QString named = QStringLiteral("工作表【") + sheet.name + QStringLiteral("】");
    if (qsizetype(sheet.offset) + 4 > stream.size())
      Damaged(named + QStringLiteral("的位置超出了工作簿的数据"));
    for (qsizetype at = sheet.offset; at + 4 <= stream.size();) {
      if (checked[size_t(at)]) Damaged(named + QStringLiteral("的数据与另一个工作表的数据重叠"));
      checked[size_t(at)] = true;
      const quint16 type = U16(stream, at);
      const quint16 length = U16(stream, at + 2);
      if (at + 4 + length > stream.size()) Fail();
      if (type == kRecordEof) break;
      if (type == kRecordDimensions && length >= 12) {
        const quint32 rows = U32(stream, at + 8);
        const quint32 columns = U16(stream, at + 14);
        if (rows > kMaxXlsRows || columns > kMaxXlsColumns) {
          Damaged(named + QStringLiteral("的行列数超出了Excel 97-2003工作表的范围（65536行、256列）"));
        }
      } else if (type == kRecordLabelSst && length >= 10) {
        const quint32 index = U32(stream, at + 10);
        if (index >= quint64(textCount)) {
          Damaged(named + QStringLiteral("的单元格") + SheetGrid::ColumnLetters(U16(stream, at + 6)) +
                  QString::number(U16(stream, at + 4) + 1) + QStringLiteral("引用了不存在的文本（第") +
                  QString::number(quint64(index) + 1) + QStringLiteral("条，共") +
                  QString::number(textCount) + QStringLiteral("条）"));
        }
      }
      at += 4 + length;
    }
  }
}

}  // namespace

QStringList ReadBiff8SharedStrings(const QString& path, const std::function<bool()>& stop) {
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
  if (parts.isEmpty()) {
    // A workbook of numbers alone has no shared texts; its sheets are checked all the same.
    CheckSheets(stream, 0, stop);
    return {};
  }
  SstReader reader(parts);
  const QByteArray head = reader.Bytes(8);
  const quint32 unique = U32(head, 4);
  QStringList texts;
  for (quint32 i = 0; i < unique; ++i) {
    if ((i & 0xFFF) == 0 && stop && stop()) throw AbortMarker();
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
  CheckSheets(stream, texts.size(), stop);
  return texts;
}

}  // namespace plat::sheet
