#include "data/CompactionRecovery.h"

#include <QFile>
#include <chrono>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/BookReplacement.h"
#include "data/CompactionFiles.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

const QString kRecoveryLogCode = QStringLiteral("CompactDataFile_10001");

enum class Soundness { Sound, Unsound, Busy };

// The data file is opened as the pool opens it, so that a write-ahead log a
// crash left beside it is applied, not taken for damage; the work files are
// only read. Neither open writes to an empty or foreign file. A file whose
// lock another program holds is busy, not unsound.
Soundness Judge(const QString& path, const QByteArray& password, plat::db::OpenMode mode) {
  if (!QFile::exists(path)) return Soundness::Unsound;
  try {
    plat::db::CloseHandle(plat::db::OpenKeyedHandle(path, password, mode, DataFileTables()));
    return Soundness::Sound;
  } catch (const plat::DbError& e) {
    const int code = e.EngineCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return Soundness::Busy;
    return Soundness::Unsound;
  } catch (const std::exception&) {
    // A probe: a file that does not open with the key is no data file.
    return Soundness::Unsound;
  }
}

bool Sound(const QString& path, const QByteArray& password, plat::db::OpenMode mode) {
  return Judge(path, password, mode) == Soundness::Sound;
}

RecoveryAction LeftBusy(const QString& dataPath, qint64 holder) {
  core::WriteErrorLog(kRecoveryLogCode, QStringLiteral("the work files beside %1 are left as they are: "
                                                       "another program (%2) holds the data file")
                                            .arg(dataPath)
                                            .arg(holder));
  return RecoveryAction::Busy;
}

bool WorkFilesThere() { return QFile::exists(CompactedCopyPath()) || QFile::exists(SetAsidePath()); }

}  // namespace

RecoveryAction ResolveInterruptedCompaction(const QByteArray& password) {
  if (!WorkFilesThere()) return RecoveryAction::Nothing;
  // No handle of this program has the book open yet: the hold is the lock alone.
  BookReplacement book(std::chrono::milliseconds(0), PoolAtTake::NotOpen);
  if (!book.Take().isEmpty()) return LeftBusy(DataFilePath(), book.Holder());
  const RecoveryAction action = ResolveInterruptedCompaction(password, book);
  book.Finish();
  return action;
}

RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, BookReplacement& book) {
  const QString dataPath = DataFilePath();
  const QString copyPath = CompactedCopyPath();
  const QString bakPath = SetAsidePath();
  if (!WorkFilesThere()) return RecoveryAction::Nothing;

  // The work files may be those of a restore or compaction another program
  // is running now: they are judged only while the book is held against
  // every other program. The look at the book closes a handle of this
  // process on it, which lets the hold go: it is taken again at once, and
  // the files are acted on only when the book is the one looked at.
  using plat::db::OpenMode;
  Soundness data = Soundness::Unsound;
  const QString held = book.Look([&] { data = Judge(dataPath, password, OpenMode::ReadWrite); });
  if (data == Soundness::Busy) {
    book.Release();
    return LeftBusy(dataPath, -1);
  }
  if (!held.isEmpty()) return LeftBusy(dataPath, book.Holder());

  if (data == Soundness::Sound) {
    RemoveDatabaseFile(copyPath);
    RemoveDatabaseFile(bakPath);
    core::WriteErrorLog(kRecoveryLogCode,
                        QStringLiteral("removed the work files of an interrupted compaction (%1)")
                            .arg(core::AppBaseDir.Get()));
    return RecoveryAction::RemovedWorkFiles;
  }
  // A second name of the unsound book is no better than the book, and a
  // handle closed on it would let the hold go.
  const bool bakSound =
      !plat::fs::SameFile(bakPath, dataPath) && Sound(bakPath, password, OpenMode::ReadOnly);
  const bool copySound = !bakSound && Sound(copyPath, password, OpenMode::ReadOnly);
  if (!bakSound && !copySound) {
    core::WriteErrorLog(
        kRecoveryLogCode,
        QStringLiteral("an interrupted compaction left no sound data file (%1)").arg(dataPath));
    return RecoveryAction::NoSoundFile;
  }
  // The other work file goes first, while the book is still held: once the
  // sound one has the name, another program may take the book.
  const QString from = bakSound ? bakPath : copyPath;
  RemoveDatabaseFile(bakSound ? copyPath : bakPath);
  RemoveDatabaseSideFiles(from);
  if (!book.PutInPlace(from)) {
    core::WriteErrorLog(kRecoveryLogCode, QStringLiteral("cannot move %1 over %2").arg(from, dataPath));
    return RecoveryAction::NoSoundFile;
  }
  core::WriteErrorLog(
      kRecoveryLogCode,
      QStringLiteral("the data file was restored from the %1 of an interrupted compaction (%2)")
          .arg(bakSound ? QStringLiteral("set-aside file bak") : QStringLiteral("compacted copy temp.mdb"),
               dataPath));
  // The caller goes on with the file now at the name.
  if (!book.TakeAgain().isEmpty()) return LeftBusy(dataPath, book.Holder());
  return bakSound ? RecoveryAction::RestoredSetAside : RecoveryAction::RestoredCopy;
}

}  // namespace data
