#pragma once
// The netdisk target: every listed archive, or a small verification file for
// the settings dialog, goes into the application's folder on the user's
// netdisk. The authorisation code is exchanged for a token pair when no
// access token is held, and the pair is renewed once it is 28 days old.
#include <QString>
#include <functional>

#include "backup/BackupTransfer.h"
#include "backup/NetdiskService.h"

namespace backup {

// Every remote path starts here.
inline const QString kNetdiskAppFolder = QStringLiteral("/apps/Zoravin图文助理/");
inline constexpr int kNetdiskTokenRenewDays = 28;

class NetdiskTransfer : public BackupTransfer {
 public:
  // Without a factory the installation's service is used, read at every call.
  explicit NetdiskTransfer(std::function<NetdiskService()> service = {}) : m_service(std::move(service)) {}
  // Empty when every listed file went up; otherwise the failure texts.
  // A successful token request of a backup (kind 1) also reaches the data
  // module; a test's (kind 0) reaches config.ini only.
  QString Send(const TransferRequest& request) override;

  // "/apps/Zoravin图文助理/" + folder + "/" + the file's name.
  static QString RemotePath(const QString& folder, const QString& localPath);
  static QString VerificationFilePath();

 private:
  std::function<NetdiskService()> m_service;
};

}  // namespace backup
