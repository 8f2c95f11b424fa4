#pragma once
// Reading the program's error-log day files (UTF-16LE, each entry opened by U+FEFF).
#include <QString>
#include <QStringList>

namespace testsupport {

// The entries of the file, without the file's U+FEFF; none when it is missing.
QStringList ErrorLogEntries(const QString& path);

// The entries of an error log's text: each starts with "[yyyy-mm-dd hh:mm:ss] "
// at the start of the text or of a line and keeps its closing "\r\n"; a
// U+FEFF before an entry is dropped.
QStringList SplitErrorLogEntries(const QString& text);

// The lines of the file (split at CR LF), each without a leading U+FEFF; none
// when it is missing.
QStringList ErrorLogLines(const QString& path);

}  // namespace testsupport
