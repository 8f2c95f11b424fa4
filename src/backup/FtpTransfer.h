#pragma once
// The FTP target: every listed archive, or a small verification file for the
// settings dialog, goes into the remote folder over one control connection.
// A file is cut into 1 MiB block files under F_BlockList of the program
// folder, stored empty on the server and then appended to block by block.
#include <QString>
#include <atomic>

#include "backup/BackupTransfer.h"

namespace backup {

inline const QString kFtpEntryErrorCode = QStringLiteral("S_10007");
inline const QString kFtpErrorCode = QStringLiteral("S_10008");
inline const QString kFtpBlockErrorCode = QStringLiteral("S_10009");

inline constexpr qint64 kFtpBlockSize = 1048576;

// How a file of `size` bytes is cut: sizes are 64-bit, so archives of 2 GiB
// and more plan like any other.
struct FtpBlockPlan {
  qint64 size = 0;
  qint64 count = 0;
  qint64 Length(qint64 index) const { return qMin(kFtpBlockSize, size - index * kFtpBlockSize); }
  static FtpBlockPlan For(qint64 size) { return {size, size / kFtpBlockSize + (size % kFtpBlockSize ? 1 : 0)}; }
};

struct FtpTransferOptions {
  int readMs = 60000;
  int appendPauseMs = 1;
};

class FtpTransfer : public BackupTransfer {
 public:
  explicit FtpTransfer(FtpTransferOptions options = {}) : m_options(options) {}
  QString Send(const TransferRequest& request) override;

  // The verification file the settings dialog's test uploads.
  static QString VerificationFilePath();

 private:
  FtpTransferOptions m_options;
  // The list position of the file last started, kept across calls for the
  // failure texts.
  std::atomic<int> m_fileNo{0};
};

}  // namespace backup
