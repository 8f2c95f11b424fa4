#pragma once
// The one way the book is replaced. Every step that puts a new file under the
// data file's name (a restore, in the program and from the damaged-book
// window at the start; a compaction, and so a repair, the end of 初始化数据
// and the upgrade's rewrite; the start's recovery of a cut-short compaction)
// goes through one of these: it ends this program's page checks and closes
// the pool, holds the book against every other program (plat::db::BookLock)
// until the new file has its name, and replaces the book in one call
// (Replace): a journal names the step and the replaced book's second name
// (ReplacementJournal) before the first move; the old book gets that name (a
// hard link, else a copy read through the lock's own descriptor), under its
// kept name at once when the step keeps it (KeepReplaced), else as the work
// file "bak"; the new file takes the book's name in one rename; only then
// does bak go and the journal with it. Killed at any move, the next start
// finds the book as it was, or the new one with the kept copy whole under its
// name (ResolveInterruptedCompaction reads the journal). Finish lets the book
// go and opens the pool again. Another program's start and its clean-up meet
// the same lock (BookReplacedElsewhere, BookHeldElsewhere). No widgets.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/db/BookLock.h"

struct sqlite3;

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
// Whether `fileName` (no folder) is the name of a kept book of this data file.
bool IsKeptBookName(const QString& fileName);
// The kept books beside the data file, newest first.
QStringList KeptBooks();

// What a step reports while it works: what it is doing and the part done, in thousandths.
using ReplacementProgress = std::function<void(const QString& what, int permille)>;

// "磁盘空间不足：<what>需要 N MB，可用 M MB！" when the data folder has less
// than `needed` bytes free ("" when it has them, or its room cannot be told).
QString RoomShortfall(const QString& what, qint64 needed);
// The room the book's second name takes while a step replaces it: none where
// the data folder's file system makes hard links, else the whole data file
// (its copy). Counted in the room of every step that replaces the book.
qint64 SetAsideBytes();
// The free bytes of the data folder's file system; -1 when it cannot be told.
qint64 DataFolderFreeBytes();
// The bytes of the pages the book open on `db` ("main") holds data in: what
// a copy of it written without free pages needs. DbError when they cannot be read.
qint64 LiveBookBytes(sqlite3* db);

// The moments of a replacement, in order (a step reports them, a test may stop it there).
enum class ReplacementStage {
  SetAside,          // the journal is written and the book has its second name (kept name, or bak)
  SideFilesCleared,  // the old book's log files are gone, or went with the kept copy
  Replaced,          // the new file has the book's name
  Finished,          // bak is removed (or older kept books pruned) and the journal is gone
};

// Why Replace did not put the new file in place; the book is then as it was.
enum class ReplacementFailure {
  None,
  NewFileGone,  // the new file was not there (another program took it)
  Journal,      // the journal could not be written
  SetAside,     // the book could not be given its second name (or its log go with the kept copy)
  Move,         // the rename over the book failed
};

// Renames `from` over `to`; true when done.
using FileMove = std::function<bool(const QString& from, const QString& to)>;

// What Replace is asked to do.
struct BookReplacementPlan {
  QString newFile;  // complete, checked and on the disk
  KeepReplaced keep = KeepReplaced::No;
  QDateTime keptAt;              // the kept name's stamp; invalid: the program's clock (plat::Clock)
  FileMove move;                 // the rename over the book; empty: data::ReplaceFile
  ReplacementProgress progress;  // the set-aside copy where links cannot be made
  std::function<void(ReplacementStage)> onStage;
  // The step as the operator pressed it, for the next start's word on a step
  // cut short ("上次的【恢复数据】没有完成…"); empty: the one `keep` names
  // (恢复数据, 修复数据, else 压缩数据).
  QString command;
  // Whether the step changed the book before it replaced it (the erase of
  // 初始化数据, the table rewrite of a sound book's repair).
  bool changedBefore = false;
  // Whether the next start tells how a run cut short ended (the upgrade's
  // rewrite is not told: the next start upgrades again).
  bool told = true;
};

// The step a replacement that keeps the book as `keep` is, as the operator pressed it.
QString ReplacementCommand(KeepReplaced keep);

// What the next start tells after the login of a step `command` cut short:
// the book as the step found it ("上次的【恢复数据】没有完成，数据文件未作改动！"),
// or as its change before the replacement left it (`changedBefore`: "上次的
// 【初始化数据】没有压缩数据文件，其余已完成！"); "" for no command.
QString StepUndoneText(const QString& command, bool changedBefore);
// ... and of one found done: the new book in place, the replaced one kept
// under `kept` ("" when it is not; `damaged`: the damaged-book window's).
QString StepDoneText(const QString& command, const QString& kept, bool damaged);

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
  // looked at, as the look left it. The look may call LookLeft() as its last
  // act before its last handle closes (a handle that wrote nothing to the
  // book): the file is then stamped there, else once the look returned.
  // "" when held; else the refusal, and nothing is held. When the look
  // throws, the hold is taken again before the error passes on, or Held()
  // answers false. Between the last handle's close and the hold taken again
  // lie a few system calls and no engine work: a program that opens the book
  // in them holds a lock on it or on its log index once it has read a page,
  // which the hold meets; one that has not read yet waits at the hold, and
  // should the book then be replaced, the write barrier of its handle
  // (plat::db::WriteBarrier) refuses what it would save into the old file.
  QString Look(const std::function<void()>& look);
  // Within a look: the book is stamped now, as the look leaves it.
  void LookLeft();
  BookTakeRefusal Refusal() const { return m_refusal; }
  // The process id of the program that held the book at the last refusal (-1: unknown).
  qint64 Holder() const { return m_holder; }
  // Whether the book is held now.
  bool Held() const { return m_lock.Held(); }
  // Whether the pool was closed by Take (and is opened again by Finish).
  bool PoolClosed() const { return m_poolClosed; }

  // Replaces the held book with `plan.newFile`, in this order: the journal,
  // the book's second name (the kept name, or bak), the old book's log files
  // cleared (a log holding rows goes with a kept copy), the rename of the new
  // file over the book, then bak removed or older kept books pruned, and the
  // journal removed. True when the new file has the book's name; false with
  // Failure() set and everything rolled back: the book as it was (its log
  // too), no second name, no journal, the new file where it was.
  bool Replace(const BookReplacementPlan& plan);
  ReplacementFailure Failure() const { return m_failure; }
  // The system's error number behind a failed set-aside or move (0: none known).
  int FailureError() const { return m_failureError; }
  // Where the replaced book is kept ("" when it is not), and how many older kept books went.
  QString KeptAs() const { return m_keptAs; }
  int RemovedOlder() const { return m_removedOlder; }

  // `from` takes the data file's name in one rename, the book's log files
  // cleared first (the recovery's put-back of a work file). False when `from`
  // is gone or the rename failed; the data file is then as it was.
  bool PutInPlace(const QString& from);

  // Lets the book go and, when Take closed the pool (or `registerAlways`),
  // registers the pool's definitions again (with `keepOpen`, the handle that
  // shows other programs this one has the book). Errors of the pool's
  // registration pass on.
  void Finish(bool keepOpen = true, bool registerAlways = false);
  // Lets the book go only; the pool stays as it is.
  void Release() noexcept { m_lock.Release(); }

 private:
  bool Fail(ReplacementFailure failure, int error);

  std::chrono::milliseconds m_wait;
  PoolAtTake m_pool;
  plat::db::BookLock m_lock;
  BookTakeRefusal m_refusal = BookTakeRefusal::None;
  qint64 m_holder = 0;
  bool m_poolClosed = false;
  bool m_finished = false;
  ReplacementFailure m_failure = ReplacementFailure::None;
  int m_failureError = 0;
  QString m_keptAs;
  int m_removedOlder = 0;
  // The stamp LookLeft took within the running look.
  struct Stamp;
  std::shared_ptr<Stamp> m_leftStamp;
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
