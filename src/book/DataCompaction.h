#pragma once
// Compaction of the business data file: rewritten without free space into the
// work file temp.mdb, keyed with the same password, with 4 KiB pages, the
// indexes added since the first release and the planner statistics
// (CompactExport), which then takes the data file's name while the pool is
// closed. The grid-layout and upgrade files are never compacted.
#include <QString>
#include <chrono>
#include <functional>

#include "book/BookReplacement.h"
#include "book/CompactExport.h"

namespace data {

// The code of the compaction's error-log lines.
inline const QString kCompactLogCode = QStringLiteral("CompactDataFile_10000");

inline const QString kCompactDone = QStringLiteral("压缩成功！");
inline const QString kCompactFailed = QStringLiteral("压缩失败！");
// Follows kCompactFailed when the run ended before the book was replaced, and
// then the cause: the refusal, the shortfall of room for the copy
// (RoomShortfall: "磁盘空间不足：压缩需要 N MB，可用 M MB！"), or a failure of
// the storage met on the way in the operator's words ("磁盘空间不足！"), the
// engine's text in the error log.
inline const QString kCompactUntouched = QStringLiteral("数据文件未作改动。详细信息：");

// The moments of a run, in order, at which a test may stop it.
enum class CompactionStep {
  PoolClosed,   // no handle is open on the data file; no work file exists yet
  CopyStarted,  // temp.mdb exists, still empty
  CopyWritten,  // temp.mdb is complete, checked and on the disk
  SetAside,  // the journal is written; bak (or the kept name) is a second name (or a copy) of the data file
  Replaced,  // temp.mdb has taken the data file's name; bak (or the kept name) holds the old file
  Finished,  // bak is removed, or the old file is kept under its dated name
};

struct CompactionOptions {
  // How long the pool waits for connections still open on other threads.
  std::chrono::milliseconds waitForConnections{2000};
  // Renames the compacted copy over the data file; empty: the file system's
  // atomic rename (ReplaceFile).
  std::function<bool(const QString& from, const QString& to)> moveFile;
  // Called at each step; empty: nothing.
  std::function<void(CompactionStep)> onStep;
  // What the run is doing and the part done, on the calling thread; empty: nothing.
  CompactionProgress onProgress;
  // Every index built anew from its table's rows (the repair of a book whose
  // indexes are damaged); the rows are counted from the tables alone.
  bool rebuildIndexes = false;
  // Whether the replaced book is kept beside the new one (a repair keeps it).
  KeepReplaced keepReplaced = KeepReplaced::No;
  // Told why the book could not be taken (another program, or this
  // program's own connections), before the run answers its refusal.
  std::function<void(BookTakeRefusal)> onRefused;
  // The step's name in a text of too little room ("磁盘空间不足：压缩需要 …").
  QString stepName = QStringLiteral("压缩");
  // Told where the replaced book is kept and how many older kept books went.
  std::function<void(const QString& keptAs, int removedOlder)> onKept;
  // The step as the operator pressed it, told at the next start when the
  // run is cut short (BookReplacementPlan::command); empty: 压缩数据, or
  // 修复数据 when the replaced book is kept for a repair.
  QString command;
  // The step changed the book before this run (BookReplacementPlan::changedBefore).
  bool changedBefore = false;
  // The next start tells how a run cut short ended (BookReplacementPlan::told).
  bool told = true;
};

// Returns "压缩成功！" only when the compacted copy opens with the password,
// holds the same tables with the same row counts and carries the data file's
// name; "压缩失败！" otherwise, with an error-log line naming the cause. A run
// refused because the data file is in use (another running program holds it,
// or this program's connections did not come back) says so after
// kCompactFailed + kCompactUntouched.
//
// The data file's name is never absent, whenever the run stops: the work
// files of an earlier run are resolved first (ResolveInterruptedCompaction),
// a connection still open fails the run before any file is touched, and the
// compacted copy replaces the book through BookReplacement::Replace (the
// journal, a second name of the same file, one atomic rename; bak goes only
// after that). The copy's room (the book's pages in use, and the whole book
// where the data folder makes no hard links and the old book is set aside by
// a copy) is asked for first. A data file that
// is empty or lacks the factory tables is refused and left as it is. The
// connection definitions are registered again before the call returns,
// whatever the result; errors of that registration pass on.
QString CompactDataFile(const CompactionOptions& options = {});

}  // namespace data
