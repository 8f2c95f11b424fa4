#include "backup/BackupHandoff.h"

#include <chrono>
#include <thread>

#include "backup/BackupPruning.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

constexpr std::chrono::milliseconds kRetryPause{10};

void SendWithOneRetry(BackupTransfer* transfer, const TransferRequest& request) {
  if (transfer == nullptr) return;
  if (transfer->Send(request).isEmpty()) return;
  std::this_thread::sleep_for(kRetryPause);
  transfer->Send(request);  // its outcome is not looked at
}

}  // namespace

bool MailReady(const data::BackupSettings& s) {
  return s.MailEnabled == 1 && !s.MailHost.isEmpty() && s.MailPort != 0 && !s.MailUser.isEmpty() &&
         !s.MailPassword.isEmpty() && !s.MailRecipients.isEmpty();
}

bool NetdiskReady(const data::BackupSettings& s) { return s.NetdiskEnabled == 1 && !s.NetdiskAuthCode.isEmpty(); }

bool FtpReady(const data::BackupSettings& s) {
  return s.FtpEnabled == 1 && !s.FtpHost.isEmpty() && s.FtpPort != 0 && !s.FtpUser.isEmpty() &&
         !s.FtpPassword.isEmpty() && !s.FtpFolder.isEmpty();
}

void HandOffArchive(const QString& archivePath, const data::BackupSettings& s, const TransferSet& transfers,
                    QStringList& files, std::atomic<bool>& cancel) {
  if (plat::fs::FileExists(archivePath)) {
    if (s.MailEnabled == 1 || s.FtpEnabled == 1 || s.NetdiskEnabled == 1) {
      files << QString() << archivePath << core::VersionText() + QStringLiteral(".zip");
    }
    cancel = false;
    const TransferRequest request{files, s, cancel, 1};
    if (MailReady(s) && !files.isEmpty()) SendWithOneRetry(transfers.mail.get(), request);
    if (NetdiskReady(s) && !files.isEmpty()) SendWithOneRetry(transfers.netdisk.get(), request);
    if (FtpReady(s) && !files.isEmpty()) SendWithOneRetry(transfers.ftp.get(), request);
  }
  PruneOldBackups(s.BakRetentionDays);
}

}  // namespace backup
