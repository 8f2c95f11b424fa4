#pragma once
// An OLE2 compound file (version 3, 512-byte sectors) holding one stream, the
// container of legacy .xls workbooks: header, FAT (with DIFAT sectors for large
// streams), and a directory of the root entry and the stream.
#include <QByteArray>
#include <QString>

namespace plat::exporter {

class CompoundFile {
 public:
  // Streams shorter than the mini-stream cutoff are padded with zero bytes up to
  // it, so every stream lives in regular sectors and no mini FAT is needed.
  static constexpr int kMiniStreamCutoff = 4096;
  static constexpr int kSectorSize = 512;

  // The whole file: `streamName` (at most 31 characters) holding `stream`.
  static QByteArray Build(const QString& streamName, QByteArray stream);
};

}  // namespace plat::exporter
