#pragma once
// Installs the mail and FTP targets into the process-wide transfer set.
namespace backup {

void RegisterTransfers();

}  // namespace backup
