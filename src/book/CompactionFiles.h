#pragma once
// The work files of the compaction and the file steps it is made of. Each
// step keeps the data file's name present: the set-aside file is a second
// name of the data file (or a copy of it), and the compacted copy replaces
// the data file in one atomic rename.
#include <QString>
#include <functional>

namespace data {

// <AppBaseDir>/temp.mdb and <AppBaseDir>/bak.
QString CompactedCopyPath();
QString SetAsidePath();

// A database file together with the side files the engine may leave.
void RemoveDatabaseFile(const QString& path);
// Only the side files (-journal, -wal, -shm).
void RemoveDatabaseSideFiles(const QString& path);

// Renames `from` over `to` in one step (an existing `to` is replaced) and
// makes the change durable; the writes refused to `to` are let through again
// (plat::db::ForgetWriteRefusals). False on failure; both names are then unchanged.
bool ReplaceFile(const QString& from, const QString& to);
// The part of a set-aside copy done, in thousandths.
using SetAsideProgress = std::function<void(int permille)>;
// Gives the data file the second name `bakPath`: a hard link where the file
// system has them, else a complete copy written under a temporary name first,
// read through `heldFd` (the descriptor of the caller's lock on the file;
// -1: the one this process keeps on it) and never through a descriptor that
// is closed, so no lock of this process on the data file is dropped. False on
// failure, with no `bakPath` left behind.
bool SetAside(const QString& dataPath, const QString& bakPath, int heldFd = -1,
              const SetAsideProgress& progress = {});
// Whether the file system of `folder` makes hard links (a link of a probe
// file made and removed there, under a name no other run can hold); false
// when that cannot be told, so that a step asks room for a whole copy.
bool HardLinksMade(const QString& folder);
// Removes the link probes that runs which are gone left in `folder` (a kill
// between the probe's two names); a live run's probe stays. How many went.
int RemoveDeadLinkProbes(const QString& folder);
// Flushes a file's contents to the disk. False on failure.
bool SyncFile(const QString& path);

}  // namespace data
