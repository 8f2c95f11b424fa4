#pragma once
// Reads the central directory of a ZIP file byte by byte, independently of
// libzip, so that tests see the flags and methods as other tools see them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace ziptest {

struct CentralEntry {
  QByteArray rawName;
  int flags = 0;   // general purpose bit flag
  int method = 0;  // 8 = Deflate
};

// Every central directory record of the file, in archive order.
std::vector<CentralEntry> CentralDirectory(const QString& zipPath);

// Output of a program (stdout), or a null array when it cannot be run.
QByteArray RunTool(const QString& program, const QStringList& args);

}  // namespace ziptest
