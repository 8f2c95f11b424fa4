#include "data/CompactionRecovery.h"

#include <QFile>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/CompactionFiles.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/BookLock.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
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

// Puts `from` in the data file's place. The data file's own log files go
// first: a log left beside a replaced file would be applied to it.
bool PutInPlace(const QString& from, const QString& dataPath) {
  RemoveDatabaseSideFiles(dataPath);
  return ReplaceFile(from, dataPath);
}

}  // namespace

RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, bool bookHeld) {
  const QString dataPath = DataFilePath();
  const QString copyPath = CompactedCopyPath();
  const QString bakPath = SetAsidePath();
  if (!QFile::exists(copyPath) && !QFile::exists(bakPath)) return RecoveryAction::Nothing;

  // The work files may be those of a restore or compaction another program
  // is running now: they are judged only while the book is held against
  // every other program, and a book another program holds is left alone.
  plat::db::BookLock lock;
  if (!bookHeld) {
    if (const qint64 holder = lock.Take(dataPath)) return LeftBusy(dataPath, holder);
  }
  RecoveryAction action = RecoveryAction::RemovedWorkFiles;
  using plat::db::OpenMode;
  const Soundness data = Judge(dataPath, password, OpenMode::ReadWrite);
  if (data == Soundness::Busy) return LeftBusy(dataPath, -1);
  // The look at the book closed a handle of this process on it, which let
  // the hold go: it is taken again before any file is touched.
  if (!bookHeld) {
    if (const qint64 holder = lock.Take(dataPath)) return LeftBusy(dataPath, holder);
  }
  if (data != Soundness::Sound) {
    if (Sound(bakPath, password, OpenMode::ReadOnly) && PutInPlace(bakPath, dataPath)) {
      action = RecoveryAction::RestoredSetAside;
    } else if (Sound(copyPath, password, OpenMode::ReadOnly) && PutInPlace(copyPath, dataPath)) {
      action = RecoveryAction::RestoredCopy;
    } else {
      core::WriteErrorLog(
          kRecoveryLogCode,
          QStringLiteral("an interrupted compaction left no sound data file (%1)").arg(dataPath));
      return RecoveryAction::NoSoundFile;
    }
  }
  RemoveDatabaseFile(copyPath);
  RemoveDatabaseFile(bakPath);
  const QString what = action == RecoveryAction::RestoredSetAside ? QStringLiteral("set-aside file bak")
                       : action == RecoveryAction::RestoredCopy   ? QStringLiteral("compacted copy temp.mdb")
                                                                  : QString();
  core::WriteErrorLog(kRecoveryLogCode,
                      what.isEmpty()
                          ? QStringLiteral("removed the work files of an interrupted compaction (%1)")
                                .arg(core::AppBaseDir.Get())
                          : QStringLiteral("the data file was restored from the %1 of an "
                                           "interrupted compaction (%2)")
                                .arg(what, dataPath));
  return action;
}

}  // namespace data
