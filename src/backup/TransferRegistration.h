#pragma once
// Installs the mail, FTP and netdisk targets into the process-wide transfer set.
namespace backup {

void RegisterTransfers();

}  // namespace backup
