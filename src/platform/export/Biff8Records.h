#pragma once
// Little-endian BIFF8 record building: a record is type (2 bytes), body length
// (2 bytes) and a body of at most 8224 bytes.
#include <QByteArray>
#include <QString>

namespace plat::exporter {

class Biff8Records {
 public:
  static constexpr int kMaxBody = 8224;

  // Record type numbers used by the workbook writer.
  enum Type : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kWindow2 = 0x023E,
    kMergedCells = 0x00E5,
  };

  explicit Biff8Records(QByteArray& out) : m_out(out) {}

  // Starts a record; the body follows through the Put* calls; End() fills in its length.
  void Begin(quint16 type);
  void End();
  int BodySize() const { return m_out.size() - m_recordStart - 4; }
  // Offset of the current record's header within the output.
  int RecordStart() const { return m_recordStart; }

  void Put8(quint8 v) { m_out.append(char(v)); }
  void Put16(quint16 v);
  void Put32(quint32 v);
  void PutDouble(double v);
  // UTF-16LE characters without a header.
  void PutChars(const QString& text, int from, int count);
  // Length byte, flags byte (UTF-16), characters (sheet and font names).
  void PutShortString(const QString& text);
  // Length word, flags byte (UTF-16), characters.
  void PutString(const QString& text);

  // A complete record with a body of fixed fields.
  void Empty(quint16 type) {
    Begin(type);
    End();
  }

  QByteArray& Out() { return m_out; }

 private:
  QByteArray& m_out;
  int m_recordStart = -1;
};

}  // namespace plat::exporter
