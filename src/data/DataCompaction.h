#pragma once
// Compaction of the business data file: rewritten without free space into the
// work file temp.mdb, keyed with the same password, which then takes the data
// file's name while the pool is closed. The grid-layout and upgrade files are
// never compacted.
#include <QString>
#include <chrono>
#include <functional>

namespace data {

inline const QString kCompactDone = QStringLiteral("压缩成功！");
inline const QString kCompactFailed = QStringLiteral("压缩失败！");

struct CompactionOptions {
  // How long the pool waits for connections still open on other threads.
  std::chrono::milliseconds waitForConnections{2000};
  // Renames a file within the program folder; empty: the file system's rename.
  std::function<bool(const QString& from, const QString& to)> moveFile;
};

// Returns "压缩成功！" only when the compacted copy opens with the password,
// holds the same tables with the same row counts and carries the data file's
// name; "压缩失败！" otherwise. The data file is never lost: a connection still
// open on it fails the run before anything is moved, the set-aside file "bak"
// is deleted only after the copy has taken the data file's name, and a failed
// move puts the data file back. A temp.mdb or bak left by an earlier run is
// cleared first (a bak that is the only copy of the data is put back). The
// connection definitions are registered again before the call returns,
// whatever the result; errors of that registration pass on.
QString CompactDataFile(const CompactionOptions& options = {});

}  // namespace data
