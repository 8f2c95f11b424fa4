#pragma once
// The remote targets a finished backup archive is handed to: mail, netdisk
// and FTP. Each target is one implementation of BackupTransfer, installed in
// the process-wide set at start-up by the part that provides it; a target
// that nothing installed is passed over.
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "data/BackupSettings.h"

namespace backup {

enum class TransferTarget { Mail, Netdisk, Ftp };

// What one call of a transfer works on.
struct TransferRequest {
  // Triples: an unused entry, the full path of a file to send, the name the
  // mail attaches it under.
  const QStringList& files;
  // The settings of the run, copied when it began.
  const data::BackupSettings& settings;
  // Set to ask a running upload to stop before its next file or block.
  std::atomic<bool>& cancel;
  // 1 sends the listed files; 0 is the settings dialog's verification.
  int kind = 1;
};

// A text of a transfer (a log line, a cause shown) with the password of the
// target masked: a reply or library text never carries it, but make sure.
inline QString Redacted(QString text, const QString& secret) {
  if (!secret.isEmpty()) text.replace(secret, QStringLiteral("******"));
  return text;
}

class BackupTransfer {
 public:
  virtual ~BackupTransfer() = default;
  // Empty when every listed file went; otherwise the failure text. Writes its
  // own error-log lines; an ordinary failure raises nothing.
  virtual QString Send(const TransferRequest& request) = 0;
  // Whether the failure Send last returned is worth a second try at once:
  // not when the server went silent, whose wait the failure text states and
  // a second try would only repeat.
  virtual bool RetryWorthwhile() const { return true; }
};

struct TransferSet {
  std::shared_ptr<BackupTransfer> mail;
  std::shared_ptr<BackupTransfer> netdisk;
  std::shared_ptr<BackupTransfer> ftp;

  // The transfers installed now.
  static TransferSet Installed();
  // Installs (or with nullptr removes) the transfer of one target.
  static void Install(TransferTarget target, std::shared_ptr<BackupTransfer> transfer);
};

}  // namespace backup
