#include "backup/BackupHandoff.h"

#include <chrono>
#include <thread>

#include "backup/BackupPruning.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

constexpr std::chrono::milliseconds kRetryPause{10};

// The failure text of the second call when the first failed too; "" otherwise.
// A server that went silent is not asked again: the operator would wait twice
// the time its text names.
QString SendWithOneRetry(BackupTransfer* transfer, const TransferRequest& request) {
  if (transfer == nullptr) return QString();
  const QString first = transfer->Send(request);
  if (first.isEmpty()) return QString();
  if (!transfer->RetryWorthwhile()) return first;
  std::this_thread::sleep_for(kRetryPause);
  const QString second = transfer->Send(request);
  return second;
}

// Runs one target and adds its line to `failures` when its copy was not made.
// `locked` names the secret another account saved for it ("" when none is).
void RunTarget(bool enabled, bool ready, const QString& name, const QString& locked, BackupTransfer* transfer,
               const TransferRequest& request, QStringList& failures) {
  if (!enabled) return;
  if (!ready) {
    failures << name + QStringLiteral("：") +
                    (locked.isEmpty() ? kCopyIncomplete : kCopySecretOfAnotherAccount.arg(locked));
    return;
  }
  if (request.files.isEmpty()) return;
  const QString failed = SendWithOneRetry(transfer, request);
  if (!failed.isEmpty()) failures << name + QStringLiteral("：") + failed;
}

}  // namespace

bool MailReady(const data::BackupSettings& s) {
  return s.MailEnabled == 1 && !s.MailHost.isEmpty() && s.MailPort != 0 && !s.MailUser.isEmpty() &&
         !s.MailPassword.isEmpty() && !s.MailRecipients.isEmpty();
}

bool NetdiskReady(const data::BackupSettings& s) {
  return s.NetdiskEnabled == 1 && !s.NetdiskAuthCode.isEmpty();
}

bool FtpReady(const data::BackupSettings& s) {
  return s.FtpEnabled == 1 && !s.FtpHost.isEmpty() && s.FtpPort != 0 && !s.FtpUser.isEmpty() &&
         !s.FtpPassword.isEmpty() && !s.FtpFolder.isEmpty();
}

QStringList HandOffArchive(const QString& archivePath, const data::BackupSettings& s,
                           const TransferSet& transfers, QStringList& files, std::atomic<bool>& cancel) {
  QStringList failures;
  if (plat::fs::FileExists(archivePath)) {
    if (s.MailEnabled == 1 || s.FtpEnabled == 1 || s.NetdiskEnabled == 1) {
      files << QString() << archivePath << core::VersionText() + QStringLiteral(".zip");
    }
    cancel = false;
    const TransferRequest request{files, s, cancel, 1};
    RunTarget(s.MailEnabled == 1, MailReady(s), kMailCopyName,
              s.MailPasswordLocked ? QStringLiteral("邮箱密码") : QString(), transfers.mail.get(), request,
              failures);
    RunTarget(s.NetdiskEnabled == 1, NetdiskReady(s), kNetdiskCopyName,
              s.NetdiskCodeLocked ? QStringLiteral("百度网盘授权码") : QString(), transfers.netdisk.get(),
              request, failures);
    RunTarget(s.FtpEnabled == 1, FtpReady(s), kFtpCopyName,
              s.FtpPasswordLocked ? QStringLiteral("ftp密码") : QString(), transfers.ftp.get(), request,
              failures);
  }
  PruneOldBackups(s.BakRetentionDays);
  return failures;
}

}  // namespace backup
