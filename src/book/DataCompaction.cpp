#include "book/DataCompaction.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <optional>

#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/CompactExport.h"
#include "book/CompactionFiles.h"
#include "book/CompactionRecovery.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeptLog.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/LogCopiedIn.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"
#include "platform/fs/WriteFailure.h"
#include "platform/os/FreedMemory.h"

namespace data {
namespace {

using Handle = plat::db::UniqueHandle;
using Statement = plat::db::UniqueStatement;

const QString kCheckingText = QStringLiteral("正在校验数据......");
const QString kWritingText = QStringLiteral("正在写入磁盘......");
// Thousandths of the whole: the copy, then its check, then the file steps.
constexpr int kCopyShare = 900;
constexpr int kCheckShare = 950;

bool Exists(const QString& path) { return QFile::exists(path); }

// The path and the key are bound: neither may appear in a statement text.
void AttachCopy(sqlite3* db, const QString& path, const QByteArray& key) {
  const QString sql = QStringLiteral("ATTACH DATABASE ? AS c KEY ?");
  Statement stmt = plat::db::PrepareStatement(db, sql);
  const QByteArray file = path.toUtf8();
  sqlite3_bind_text(stmt.get(), 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt.get(), 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, sql);
}

qint64 ScalarInt(sqlite3* db, const QString& sql) {
  Statement stmt = plat::db::PrepareStatement(db, sql);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(stmt.get(), 0);
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, sql);
  return 0;
}

// The copy must hold every table of the data file with as many rows, and the
// same schema entries and version stamp.
void CheckCopy(sqlite3* db, bool fromTables) {
  // A WHERE clause keeps count(*) from reading a (perhaps damaged) index instead of the table.
  const QString alone = fromTables ? QStringLiteral(" NOT INDEXED WHERE 1") : QString();
  const QStringList tables = plat::db::TableNames(db, QStringLiteral("main"));
  if (tables != plat::db::TableNames(db, QStringLiteral("c"))) {
    throw plat::DbError(QStringLiteral("the compacted copy does not hold the same tables"));
  }
  for (const QString& table : tables) {
    const qint64 source = ScalarInt(
        db, QStringLiteral("SELECT count(*) FROM main.") + plat::db::QuotedIdentifier(table) + alone);
    const qint64 copy =
        ScalarInt(db, QStringLiteral("SELECT count(*) FROM c.") + plat::db::QuotedIdentifier(table) + alone);
    if (source != copy) {
      throw plat::DbError(QStringLiteral("the compacted copy of %1 holds %2 rows instead of %3")
                              .arg(table)
                              .arg(copy)
                              .arg(source));
    }
  }
  // Every index, view and trigger of the data file goes over; the copy may
  // hold more indexes (those added since the first release).
  const qint64 missing =
      ScalarInt(db, QStringLiteral("SELECT count(*) FROM main.sqlite_master m WHERE type IN "
                                   "('index','view','trigger') AND sql IS NOT NULL AND NOT EXISTS (SELECT 1 "
                                   "FROM c.sqlite_master n WHERE n.type=m.type AND n.name=m.name)"));
  if (missing != 0) throw plat::DbError(QStringLiteral("the compacted copy does not hold the same schema"));
}

// Writes the compacted copy of the data file to copyPath and checks it, on a
// handle of its own that is closed on return.
void WriteCompactedCopy(const QString& dataPath, const QString& copyPath, const QByteArray& password,
                        std::chrono::milliseconds wait, const CompactionProgress& progress, bool fromTables,
                        bool keepLog, const std::function<void(qint64 needed)>& room,
                        const std::function<void()>& leaving) {
  {
    Handle db(plat::db::OpenKeyedHandle(dataPath, password, plat::db::OpenMode::ReadWrite, DataFileTables()));
    // In exclusive locking mode the handle keeps every lock it takes until
    // its close: a shared lock from its next read on, which lets other
    // programs still open and read the book, and the exclusive lock from the
    // BEGIN EXCLUSIVE below, which waits for their readers to go. From that
    // BEGIN on the book is this handle's alone while it is copied: no other
    // program opens it (it waits, then gives up) and none that did can save
    // into it unseen.
    plat::db::ExecDirect(db.get(), "PRAGMA main.locking_mode=EXCLUSIVE");
    // The book was held against other programs: only a handle of this one
    // can stand in the way, and that one does not go away by waiting long.
    sqlite3_busy_timeout(db.get(), int(wait.count()));
    AttachCopy(db.get(), copyPath, password);
    // The copy is a new file: it takes the new page size before its first
    // use, whatever size the data file was written with.
    plat::db::ExecDirect(db.get(), QByteArray("PRAGMA c.cipher_page_size = " +
                                              QByteArray::number(plat::db::kNewFilePageSize)));
    // One transaction for the export and its check: the copy is committed once.
    plat::db::ExecDirect(db.get(), "BEGIN EXCLUSIVE");
    try {
      room(LiveBookBytes(db.get()));
      CompactExport::Run(db.get(), "c", progress, fromTables);
      const qint64 version = ScalarInt(db.get(), QStringLiteral("PRAGMA main.user_version"));
      if (ScalarInt(db.get(), QStringLiteral("PRAGMA c.user_version")) != version) {
        plat::db::ExecDirect(db.get(), QByteArray("PRAGMA c.user_version=" + QByteArray::number(version)));
      }
      if (progress) progress(kCheckingText, 1000);  // the end of the copy's share
      CheckCopy(db.get(), fromTables);
      plat::db::ExecDirect(db.get(), "COMMIT");
    } catch (...) {
      sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    plat::db::ExecDirect(db.get(), "DETACH DATABASE c");
    if (!keepLog) {
      // The book as this handle leaves it: it wrote nothing to it, and still
      // holds the engine's exclusive lock on it until its close.
      leaving();
      return;
    }
    // A book that is kept beside the new one keeps its log too (it goes
    // with the kept copy): the close copies nothing into it, and a step that
    // fails leaves the book and its log as they were. The exclusive lock
    // goes with the next read, and the close keeps the log.
    plat::db::ExecDirect(db.get(), "PRAGMA main.locking_mode=NORMAL");
    ScalarInt(db.get(), QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
    leaving();
    plat::db::CloseKeepingLog(db.release());
  }
}

// The copy made ready to take the data file's name, once the book is held again.
void ReadyCompactedCopy(const QString& dataPath, const QString& copyPath, const QByteArray& password,
                        bool keepLog) {
  // The last handle on a file ends its write-ahead log and removes it: a log
  // still there means another connection holds the data file open (unless
  // the copy's handle kept it for the kept copy).
  if (!keepLog && Exists(dataPath + QStringLiteral("-wal"))) {
    throw plat::DbError(QStringLiteral("the data file is in use"));
  }
  plat::fs::DeleteFile(dataPath + QStringLiteral("-shm"));
  // The copy must open with the password on its own; it goes in place in WAL
  // mode, so that its first use switches nothing through a -journal.
  plat::db::PutInWalMode(copyPath, password);
}

}  // namespace

QString CompactDataFile(const CompactionOptions& options) {
  const auto step = [&](CompactionStep s) {
    if (options.onStep) options.onStep(s);
  };
  const QString dataPath = DataFilePath();
  const QString copyPath = CompactedCopyPath();

  QString result = kCompactDone;
  QString refusal;  // why the run did not start, in the operator's words
  // Holds the book from the question "does another program hold it" until
  // the copy's reading handle opens the book (the engine's unlocks drop it:
  // POSIX locks are the process's), and again from that handle's close until
  // the copy has taken its name (BookReplacement::Look). Meanwhile that
  // handle holds the engine's own locks on the book: a shared one at first,
  // the exclusive one from its BEGIN EXCLUSIVE on; what another program saves
  // before that BEGIN is in the copy.
  BookReplacement book(options.waitForConnections);
  bool copyStarted = false;
  bool replaced = false;
  std::optional<plat::fs::FileIdentity> ownCopy;  // the temp.mdb this run made
  try {
    // A damaged book is replaced by a restore or a repair that keeps it, never
    // by a compaction that would drop it: it is refused before anything is touched.
    if (const QString refused = plat::db::WritesRefused(dataPath);
        !refused.isEmpty() && options.keepReplaced == KeepReplaced::No) {
      refusal = kCompactFailed + kCompactUntouched + refused;
      throw plat::DbError(QStringLiteral("the data file takes no writes: ") + refused);
    }
    const QByteArray password = DatabasePassword();
    const QString inUse = book.Take();
    if (!inUse.isEmpty()) {
      if (options.onRefused) options.onRefused(book.Refusal());
      refusal = kCompactFailed + kCompactUntouched + inUse;
      throw plat::DbError(QStringLiteral("the data file is in use: ") + inUse);
    }
    if (ResolveInterruptedCompaction(password, book) == RecoveryAction::Busy) {
      if (options.onRefused) options.onRefused(BookTakeRefusal::OtherProgram);
      refusal = kCompactFailed + kCompactUntouched + HeldByProgramText(book.Holder());
      throw plat::DbError(QStringLiteral("the data file is in use: the work files of an earlier run stay"));
    }
    // A book found with the log of a killed run and not checked since is
    // checked now, held: a damaged one is refused, it and its log as they
    // were; only a sound one has its log go into the compacted copy (the
    // old book and its log are not kept).
    if (options.keepReplaced == KeepReplaced::No && plat::db::LogKeptOut(dataPath)) {
      QString damage;
      const QString held = book.Look([&] {
        damage = CheckDataFilePages(dataPath, password, {});
        // Sound: its log goes into the file now, as the pool's close puts any other's.
        if (damage.isEmpty() && !plat::db::LogKeptOut(dataPath)) plat::db::CopyLogIn(dataPath, password);
      });
      if (!damage.isEmpty()) {
        refusal = kCompactFailed + kCompactUntouched + damage;
        throw plat::DbError(QStringLiteral("the data file is damaged"));
      }
      if (!held.isEmpty()) throw plat::DbError(QStringLiteral("the data file is in use: ") + held);
      if (plat::db::LogKeptOut(dataPath)) {
        refusal = kCompactFailed + kCompactUntouched + QStringLiteral("数据文件暂时无法检查，请稍后再试！");
        throw plat::DbError(QStringLiteral("the data file found with a log could not be checked"));
      }
    }
    step(CompactionStep::PoolClosed);
    if (!Exists(dataPath))
      throw plat::FileError(QStringLiteral("the data file is missing (%1)").arg(dataPath));
    // The engine creates no files here: an empty file is an empty database to it.
    copyStarted = true;
    plat::fs::WriteWholeFile(copyPath, QByteArray());
    ownCopy = plat::fs::IdentityAt(copyPath);
    step(CompactionStep::CopyStarted);
    const CompactionProgress copyProgress =
        options.onProgress ? CompactionProgress([&options](const QString& what, int permille) {
          options.onProgress(what, permille * kCopyShare / 1000);
        })
                           : CompactionProgress();
    // The copy's reading handle holds the engine's exclusive lock from its
    // BEGIN EXCLUSIVE on and lets it go with its close: the book is held
    // again at once, before anything else is done, until the copy has its name.
    // The copy needs the room of the book's pages in use, and the old book's
    // second name that of its whole file where it is a copy: a run that
    // cannot have both is refused before the copy is written.
    const auto room = [&options, &refusal](qint64 needed) {
      const QString shortfall = RoomShortfall(options.stepName, needed + SetAsideBytes());
      if (shortfall.isEmpty()) return;
      refusal = kCompactFailed + kCompactUntouched + shortfall;
      throw plat::FileError(QStringLiteral("not enough room for the compacted copy: ") + shortfall);
    };
    const bool keepLog = options.keepReplaced != KeepReplaced::No;
    const QString held = book.Look([&] {
      WriteCompactedCopy(dataPath, copyPath, password, options.waitForConnections, copyProgress,
                         options.rebuildIndexes, keepLog, room, [&book] { book.LookLeft(); });
    });
    if (!held.isEmpty()) throw plat::DbError(QStringLiteral("the data file is in use: ") + held);
    ReadyCompactedCopy(dataPath, copyPath, password, keepLog);
    if (options.onProgress) options.onProgress(kWritingText, kCheckShare);
    QFile::setPermissions(copyPath, QFile::permissions(dataPath));
    if (!SyncFile(copyPath)) throw plat::FileError(QStringLiteral("cannot flush %1").arg(copyPath));
    step(CompactionStep::CopyWritten);
    const ReplacementProgress asideProgress =
        options.onProgress ? ReplacementProgress([&options](const QString& what, int permille) {
          options.onProgress(what, kCheckShare + permille * (1000 - kCheckShare) / 1000);
        })
                           : ReplacementProgress();
    BookReplacementPlan plan;
    plan.newFile = copyPath;
    plan.keep = options.keepReplaced;
    plan.move = options.moveFile;
    plan.progress = asideProgress;
    plan.command = options.command;
    plan.changedBefore = options.changedBefore;
    plan.told = options.told;
    plan.onStage = [&step](ReplacementStage stage) {
      if (stage == ReplacementStage::SetAside) step(CompactionStep::SetAside);
      if (stage == ReplacementStage::Replaced) step(CompactionStep::Replaced);
    };
    if (!book.Replace(plan)) {
      const QString cause = plat::fs::WriteFailureCause(book.FailureError());
      if (!cause.isEmpty()) refusal = kCompactFailed + kCompactUntouched + cause + QStringLiteral("！");
      switch (book.Failure()) {
        case ReplacementFailure::Journal:
        case ReplacementFailure::SetAside:
          throw plat::FileError(QStringLiteral("cannot set the data file aside (%1)").arg(cause));
        case ReplacementFailure::NewFileGone:
          throw plat::FileError(QStringLiteral("the compacted copy %1 is gone").arg(copyPath));
        default:
          throw plat::FileError(QStringLiteral("cannot move %1 over %2").arg(copyPath, dataPath));
      }
    }
    replaced = true;
    const QString kept = book.KeptAs();
    if (options.onKept && !kept.isEmpty()) options.onKept(kept, book.RemovedOlder());
    step(CompactionStep::Finished);
    if (options.onProgress) options.onProgress(kWritingText, 1000);
  } catch (const std::exception& e) {
    // A full disk (or a folder that takes no write) is named; the book is as it was.
    // A damaged book is named as the other steps name it.
    if (refusal.isEmpty() && !replaced) {
      QString cause = plat::db::StorageFailureCause(e);
      if (cause.isEmpty()) cause = BookFaultCause(e);
      const QString mark = cause.endsWith(u'！') ? QString() : QStringLiteral("！");
      if (!cause.isEmpty()) refusal = kCompactFailed + kCompactUntouched + cause + mark;
    }
    result = refusal.isEmpty() ? kCompactFailed : refusal;
    core::WriteErrorLog(kCompactLogCode, core::ExceptionText(e));
    // Until the copy has taken the data file's name, the work files this run
    // made are spare; files of an earlier run are the recovery's to judge.
    // Its own copy goes also when the book is no longer held (another
    // program's work file would be another file).
    const bool own = ownCopy && plat::fs::IdentityAt(copyPath) == ownCopy;
    if (!replaced && Exists(dataPath) && copyStarted && (book.Held() || own)) RemoveDatabaseFile(copyPath);
  }
  // The copy's sorting and page caches (a hundred megabytes and more for a
  // large book) were freed with its handle, but the heap of the thread that
  // ran it keeps them for itself: the program would go on holding them long
  // after the login. Given back before the pool's handles are opened again.
  plat::os::ReturnFreedMemory();
  book.Finish(true, true);
  return result;
}

}  // namespace data
