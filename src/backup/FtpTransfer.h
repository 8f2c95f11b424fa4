#pragma once
// The FTP target: every listed archive, or a small verification file for the
// settings dialog, goes into the remote folder over one control connection.
// Each file goes as one STOR under its own file name, streamed from the disk
// in 1 MiB reads; nothing is staged on the local disk or held whole.
#include <QString>
#include <atomic>

#include "backup/BackupTransfer.h"

namespace backup {

inline const QString kFtpEntryErrorCode = QStringLiteral("S_10007");
inline const QString kFtpErrorCode = QStringLiteral("S_10008");
inline const QString kFtpUploadErrorCode = QStringLiteral("S_10009");
inline const QString kTransferCancelled = QStringLiteral("终止传输！");
inline const QString kFtpFolderRefused = QStringLiteral("ftp存放目录不能含有换行符或其他控制字符！");

struct FtpTransferOptions {
  int readMs = 60000;  // no reply or data for this long fails the upload
};

class FtpTransfer : public BackupTransfer {
 public:
  explicit FtpTransfer(FtpTransferOptions options = {}) : m_options(options) {}
  QString Send(const TransferRequest& request) override;
  bool RetryWorthwhile() const override { return !m_silent; }

  // The verification file the settings dialog's test uploads; it is removed
  // again once the check has ended, whatever its outcome.
  static QString VerificationFilePath();

 private:
  FtpTransferOptions m_options;
  std::atomic<bool> m_silent{false};  // the last failure was a server gone silent
  // The list position of the file last started, kept across calls for the
  // failure texts.
  std::atomic<int> m_fileNo{0};
};

}  // namespace backup
