#pragma once
// The daily error-log file: <folder>/<yyyy-mm-dd>.txt (local date from
// plat::Clock), UTF-16LE, opened by one U+FEFF.
#include <QString>

namespace plat::fs {

// Appends `line` exactly as given, so the caller's entry carries its own
// closing "\r\n"; a new (empty) file gets U+FEFF before it. Creates the folder when missing. Entries from
// concurrent threads never interleave. Never raises: a folder or file that cannot be written drops the entry
// silently.
void AppendErrorLogLine(const QString& errorLogFolder, const QString& line) noexcept;

}  // namespace plat::fs
