#pragma once
// The upload of one file to the netdisk: the file's digests, the precreate
// request that opens an upload, one block-upload request per 4 MiB block and
// the create request that joins the blocks. Blocks are read from the file as
// they are sent: no copy of the archive is left anywhere on disk.
#include <QString>
#include <QStringList>
#include <atomic>

#include "backup/NetdiskService.h"

namespace backup {

inline constexpr qint64 kNetdiskBlockSize = 4194304;

// The digests the precreate request announces.
struct NetdiskDigests {
  qint64 size = 0;
  QString contentMd5;             // the whole file, 32 lower-case hex digits
  QStringList blockMd5s;          // one per block, in block order
  QString BlockListText() const;  // compact JSON array
};

// Reads the file once, one block at a time. Raises plat::FileError.
NetdiskDigests NetdiskFileDigests(const QString& path);
// MD5 of the UTF-8 bytes of a text, 32 lower-case hex digits.
QString TextMd5Hex(const QString& text);

struct NetdiskFileJob {
  QString localFile;
  QString remotePath;
  int fileSeq = 1;          // printed after "序号"
  bool backupCopy = false;  // a backup archive, not a verification file: named as such
};

// What one run left behind, for the tests and the progress of a caller.
struct NetdiskUploadTrace {
  QString uploadId;
  int blockIndex = 0;
  int blockCount = 0;
  QStringList uploadedMd5s;
};

// Empty once the create request confirmed the file; otherwise the failure
// text for the operator, beginning "序号" + the file's number. A stop request
// seen before a block gives "序号N：终止传输！". An exception of the work
// writes one "S_10006" line; failures a reply shows write none.
QString NetdiskUploadFile(const NetdiskService& service, const QString& accessToken,
                          const NetdiskFileJob& job, const std::atomic<bool>& cancel,
                          NetdiskUploadTrace* trace = nullptr);

}  // namespace backup
