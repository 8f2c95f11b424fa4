#pragma once
// Reading the program's error-log day files (UTF-16LE, each entry opened by U+FEFF).
#include <QString>
#include <QStringList>

namespace testsupport {

// The entries of the file, each without its U+FEFF; none when it is missing.
QStringList ErrorLogEntries(const QString& path);

// The lines of the file (split at CR LF), each without a leading U+FEFF; none
// when it is missing.
QStringList ErrorLogLines(const QString& path);

}  // namespace testsupport
