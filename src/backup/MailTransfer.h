#pragma once
// The mail target: one message per backup with every listed archive attached,
// or a verification mail without attachments for the settings dialog.
#include <QString>

#include "backup/BackupTransfer.h"

namespace backup {

// The error-log code of the mail transfer.
inline const QString kMailErrorCode = QStringLiteral("S_10001");

struct MailTransferOptions {
  QString caBundle;      // empty = the system's certificate store
  int connectMs = 5000;  // reaching the server only
  int readMs = 300000;
  int loginMs = 60000;  // greeting, STARTTLS and login
};

class MailTransfer : public BackupTransfer {
 public:
  explicit MailTransfer(MailTransferOptions options = {}) : m_options(std::move(options)) {}
  // Empty on success; otherwise "验证失败！详细信息：" + the reason, for both
  // kinds, with one error-log line.
  QString Send(const TransferRequest& request) override;

  // The submission port: 25 and 465 become 587, the STARTTLS port.
  static int SubmissionPort(int configured);

 private:
  MailTransferOptions m_options;
};

}  // namespace backup
