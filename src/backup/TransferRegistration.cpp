/*
 * Gives the mail, FTP and netdisk targets one transfer object each, held by shared_ptr under the
 * target's key in TransferSet.
 */
#include "backup/TransferRegistration.h"

#include <memory>

#include "backup/BackupTransfer.h"
#include "backup/FtpTransfer.h"
#include "backup/MailTransfer.h"
#include "backup/NetdiskTransfer.h"

namespace backup {

void RegisterTransfers() {
  TransferSet::Install(TransferTarget::Mail, std::make_shared<MailTransfer>());
  TransferSet::Install(TransferTarget::Ftp, std::make_shared<FtpTransfer>());
  TransferSet::Install(TransferTarget::Netdisk, std::make_shared<NetdiskTransfer>());
}

}  // namespace backup
