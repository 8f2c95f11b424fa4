/*
 * Loads the whole archive into memory, goes from one record signature to the next and copies
 * fields at fixed offsets. A separate helper runs an external program and returns its output.
 */
#include "ZipCentralDirectory.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace ziptest {
namespace {

// Little-endian: the bytes 08 00 give 8. Both at and at + 1 must lie inside the array.
quint32 U16(const QByteArray& b, qsizetype at) { return quint8(b[at]) | quint8(b[at + 1]) << 8; }

}  // namespace

std::vector<CentralEntry> CentralDirectory(const QString& zipPath) {
  QFile file(zipPath);
  std::vector<CentralEntry> entries;
  if (!file.open(QIODevice::ReadOnly)) return entries;
  const QByteArray bytes = file.readAll();
  static const QByteArray kSignature("PK\x01\x02", 4);
  // The 46 bytes before the name must be present, which keeps the fixed-offset reads below in
  // range.
  for (qsizetype at = bytes.indexOf(kSignature); at >= 0 && at + 46 <= bytes.size();
       at = bytes.indexOf(kSignature, at + 46)) {
    CentralEntry e;
    e.flags = int(U16(bytes, at + 8));
    e.method = int(U16(bytes, at + 10));
    const qsizetype nameLength = U16(bytes, at + 28);
    e.rawName = bytes.mid(at + 46, nameLength);
    entries.push_back(e);
  }
  return entries;
}

QByteArray RunTool(const QString& program, const QStringList& args) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return QByteArray();
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(30000)) return QByteArray();
  return process.readAllStandardOutput();
}

}  // namespace ziptest
