/*
 * Keeps one process-wide set of transfers behind a mutex.
 */
#include "backup/BackupTransfer.h"

#include <mutex>

namespace backup {
namespace {

std::mutex g_mutex;
TransferSet g_installed;

}  // namespace

TransferSet TransferSet::Installed() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Returns a copy made under the lock; its shared pointers keep the transfers alive for the
  // caller even if Install replaces them meanwhile.
  return g_installed;
}

void TransferSet::Install(TransferTarget target, std::shared_ptr<BackupTransfer> transfer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  switch (target) {
    case TransferTarget::Mail:
      g_installed.mail = std::move(transfer);
      break;
    case TransferTarget::Netdisk:
      g_installed.netdisk = std::move(transfer);
      break;
    case TransferTarget::Ftp:
      g_installed.ftp = std::move(transfer);
      break;
  }
}

}  // namespace backup
