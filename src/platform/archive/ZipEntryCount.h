#pragma once
// How many entries a ZIP archive holds, told from its end records before the
// archive is opened: opening parses the whole central directory (libzip
// allocates and reads every entry first), so an archive of a million entries
// would take tens of seconds and hundreds of megabytes only to be refused for
// its count. Reading the end records costs the archive's last 64 KiB.
#include <QString>

namespace plat::archive {

struct ZipEntryCount {
  qint64 count = -1;     // -1: the file has no end record at all (it is no ZIP archive)
  bool atLeast = false;  // the archive holds count entries or more
};

// The number of entries the archive at `path` declares, as far as `limit`:
// the count of its end-of-central-directory record, or of the ZIP64 end
// record when a ZIP64 locator stands before it. A count written modulo 65536
// (some tools do that instead of writing ZIP64 records; readers then take
// every header the directory holds) is checked by counting the directory's
// headers, at most limit + 1 of them: limit + 1 "at least" when there are
// more. Every end record a reader could take in the archive's last 64 KiB is
// looked at, and the largest count is the answer; more than four end
// records whose directories must be counted give limit + 1 "at least" (a
// reader would parse each of those directories). FileError when the file
// cannot be read.
ZipEntryCount CountZipEntries(const QString& path, qint64 limit);

}  // namespace plat::archive
