#pragma once
// The small text file a target's check sends: a greeting to the company, two
// lines naming where the backups will go, and the time of the check, CR LF
// line ends, UTF-8. Throws plat::FileError when the file cannot be written.
#include <QString>

namespace backup {

// `destination` is the target's name as the lines show it ("ftp服务器",
// "百度网盘"); `stamp` the time line.
void WriteVerificationFile(const QString& path, const QString& destination, const QString& stamp);

}  // namespace backup
