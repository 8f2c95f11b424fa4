#pragma once
// The mail target: one message per backup with every listed archive attached,
// or a verification mail without attachments for the settings dialog.
#include <QString>
#include <atomic>

#include "backup/BackupTransfer.h"

namespace backup {

// The error-log code of the mail transfer.
inline const QString kMailErrorCode = QStringLiteral("S_10001");

struct MailTransferOptions {
  QString caBundle;      // empty = the system's certificate store
  int connectMs = 5000;  // reaching the server only
  int readMs = 300000;
  int loginMs = 30000;  // each reply of the login and the acceptance of the message
  int replyMs = 10000;  // the greeting and every other reply
};

class MailTransfer : public BackupTransfer {
 public:
  explicit MailTransfer(MailTransferOptions options = {}) : m_options(std::move(options)) {}
  // Empty on success. Otherwise, with one error-log line of the library's
  // text: for the verification (kind 0) "验证失败！详细信息：" + the cause; for a
  // backup copy (kind 1) what failed ("连接邮件服务器失败！", "登录邮件服务器失败！",
  // "发送邮件失败！", "读取备份文件失败！") + "详细信息：" + the cause. The cause is
  // in the operator's words (core::ShownText).
  QString Send(const TransferRequest& request) override;
  bool RetryWorthwhile() const override { return !m_silent; }

  // The submission port: 25 and 465 become 587, the STARTTLS port.
  static int SubmissionPort(int configured);

 private:
  MailTransferOptions m_options;
  std::atomic<bool> m_silent{false};  // the last failure was a server gone silent
};

}  // namespace backup
