#pragma once
// The one way the book is replaced. Every step that puts a new file under the
// data file's name (a restore, in the program and from the damaged-book
// window at the start; a compaction, and so a repair, the end of 初始化数据
// and the upgrade's rewrite; the start's recovery of a cut-short compaction)
// goes through one of these: it ends this program's page checks and closes
// the pool, holds the book against every other program (plat::db::BookLock)
// until the new file has its name, sets the old book aside as the work file
// "bak" (a hard link, else a copy read through the lock's own descriptor),
// puts the new file in place in one rename, keeps the replaced book beside it
// when the step says so (KeepReplaced), and lets the book go and opens the
// pool again at the end. Another program's start and its clean-up meet the
// same lock (BookReplacedElsewhere, BookHeldElsewhere). No widgets.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "platform/db/BookLock.h"

namespace data {

// Why the book could not be taken.
enum class BookTakeRefusal {
  None,          // the book is held
  InUseHere,     // this program's connections (or its page check) did not come back in time
  OtherProgram,  // another running program has the book open or is replacing it
};

// Whether the book a step replaces is kept beside the new one, and under what name.
enum class KeepReplaced {
  No,       // removed once the new file has the name (a compaction: the same rows)
  Damaged,  // "<data file>.损坏_<yyyymmddhhmmss>": the damaged-book window at the start
  Restore,  // "<data file>.恢复前_<yyyymmddhhmmss>": 恢复数据 in the program
  Repair,   // "<data file>.修复前_<yyyymmddhhmmss>": 修复数据
};

// At most this many replaced books are kept beside the data file, of every
// kind together; the oldest go first. Older ones go sooner while the data
// folder's free space is less than twice the book (a restore or compaction
// needs a book's room for its work file, and the next one must still fit).
inline constexpr int kKeptBooksLimit = 3;

// What the operator reads of a kept book after a step's result: its name,
// which reads whole (it never wraps in a box), and how many older ones were
// removed and why: beyond kKeptBooksLimit, or for lack of room (told by the
// kept books beside the data file now). `what` names the book that was kept
// (the damaged-book window: "损坏的数据文件").
QString KeptBookText(const QString& keptPath, int removedOlder,
                     const QString& what = QStringLiteral("原数据文件"));

// The name a replaced book of `kind` is kept under at `time`.
QString KeptBookPath(KeepReplaced kind, const QDateTime& time);
// The kept books beside the data file, newest first.
QStringList KeptBooks();

// What a step reports while it works: what it is doing and the part done, in thousandths.
using ReplacementProgress = std::function<void(const QString& what, int permille)>;

// Whether this program has the book open when a replacement takes it.
enum class PoolAtTake {
  Open,     // a step of the running program: its page checks end and its pool closes first
  NotOpen,  // the start, before the pool opens: nothing of this program holds the book, Finish opens nothing
};

class BookReplacement {
 public:
  explicit BookReplacement(std::chrono::milliseconds waitForConnections, PoolAtTake pool = PoolAtTake::Open);
  // Finish(), when not called before.
  ~BookReplacement();
  BookReplacement(const BookReplacement&) = delete;
  BookReplacement& operator=(const BookReplacement&) = delete;

  // Ends this program's page checks, closes the pool and holds the book
  // against every other program. "" when held; else the refusal in the
  // operator's words (Refusal() says which), and nothing is held.
  QString Take();
  // Takes the hold again after a handle of this program used the book (its
  // close dropped every lock of this process on it). "" when held.
  QString TakeAgain();
  // A look at the book through handles of this program (`look` opens and
  // closes them; its errors pass on): the hold is taken again the moment it
  // returns, and kept only when the file at the book's name is still the one
  // looked at, as the look left it. "" when held; else the refusal, and
  // nothing is held. Between the last handle's close and the hold taken again
  // lie a few system calls and no engine work: a program that opens the book
  // in them holds a lock on it or on its log index once it has read a page,
  // which the hold meets; one that has not read yet waits at the hold, and
  // should the book then be replaced, the write barrier of its handle
  // (plat::db::WriteBarrier) refuses what it would save into the old file.
  QString Look(const std::function<void()>& look);
  BookTakeRefusal Refusal() const { return m_refusal; }
  // The process id of the program that held the book at the last refusal (-1: unknown).
  qint64 Holder() const { return m_holder; }
  bool Held() const { return m_lock.Held(); }
  // Whether the pool was closed by Take (and is opened again by Finish).
  bool PoolClosed() const { return m_poolClosed; }

  // The book, still at its name, also gets the name SetAsidePath(). False on
  // failure, with no bak left.
  bool SetAside(const ReplacementProgress& progress = {});
  // The old book's log files go (a log left beside a new file would be
  // applied to it); when the replaced book is kept, a log holding rows goes
  // with it. Once per replacement; PutInPlace does it when not done before.
  void ClearSideFiles(KeepReplaced keep);
  // Renames `from` over `to`; true when done.
  using FileMove = std::function<bool(const QString& from, const QString& to)>;
  // `from` takes the data file's name in one rename (`move`; empty: the file
  // system's atomic rename, data::ReplaceFile). False when `from` is gone
  // (FromGone()) or the rename failed; the data file is then as it was.
  bool PutInPlace(const QString& from, KeepReplaced keep = KeepReplaced::No, const FileMove& move = {});
  // After PutInPlace: the set-aside book under its kept name stamped `now`
  // (invalid: the program's clock, plat::Clock) and older kept books pruned,
  // or removed when not kept. The kept path ("" when none).
  QString KeepSetAside(KeepReplaced keep, const QDateTime& now = QDateTime());
  // Before PutInPlace: the set-aside name is removed, the book stays.
  void DropSetAside();
  // The file given to PutInPlace had gone: another program took it.
  bool FromGone() const { return m_fromGone; }
  // How many older kept books the last KeepSetAside removed.
  int RemovedOlder() const { return m_removedOlder; }

  // Lets the book go and, when Take closed the pool (or `registerAlways`),
  // registers the pool's definitions again (with `keepOpen`, the handle that
  // shows other programs this one has the book). Errors of the pool's
  // registration pass on.
  void Finish(bool keepOpen = true, bool registerAlways = false);
  // Lets the book go only; the pool stays as it is.
  void Release() noexcept { m_lock.Release(); }

 private:
  std::chrono::milliseconds m_wait;
  PoolAtTake m_pool;
  plat::db::BookLock m_lock;
  BookTakeRefusal m_refusal = BookTakeRefusal::None;
  qint64 m_holder = 0;
  bool m_poolClosed = false;
  bool m_setAside = false;
  bool m_fromGone = false;
  bool m_sideFilesCleared = false;
  bool m_finished = false;
  int m_removedOlder = 0;
  QString m_keptWal;
};

// The process id of another program that holds the book for a replacement (a
// restore, a compaction: the engine's lock bytes held for writing, seen for
// `settle` on end), 0 when none does.
qint64 BookReplacedElsewhere(std::chrono::milliseconds settle = std::chrono::milliseconds(600));
// The process id of another program that has the book open in any way, 0
// when none does: its work files (T_Zip, partial archives, temp.mdb, bak) may
// be in use and are not this program's to clean.
qint64 BookHeldElsewhere();
// What a start that met a book being replaced by another program tells the operator.
QString BookReplacedElsewhereText(qint64 holder);

}  // namespace data
