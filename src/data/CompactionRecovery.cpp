#include "data/CompactionRecovery.h"

#include <QFile>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/CompactionFiles.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/KeyedHandle.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

const QString kRecoveryLogCode = QStringLiteral("CompactDataFile_10001");

// The data file is opened as the pool opens it, so that a write-ahead log a
// crash left beside it is applied, not taken for damage; the work files are
// only read. Neither open writes to an empty or foreign file.
bool Sound(const QString& path, const QByteArray& password, plat::db::OpenMode mode) {
  if (!QFile::exists(path)) return false;
  try {
    plat::db::CloseHandle(plat::db::OpenKeyedHandle(path, password, mode, DataFileTables()));
    return true;
  } catch (const std::exception&) {
    // A probe: a file that does not open with the key is no data file.
    return false;
  }
}

// Puts `from` in the data file's place. The data file's own log files go
// first: a log left beside a replaced file would be applied to it.
bool PutInPlace(const QString& from, const QString& dataPath) {
  RemoveDatabaseSideFiles(dataPath);
  return ReplaceFile(from, dataPath);
}

}  // namespace

RecoveryAction ResolveInterruptedCompaction(const QByteArray& password) {
  const QString dataPath = DataFilePath();
  const QString copyPath = CompactedCopyPath();
  const QString bakPath = SetAsidePath();
  if (!QFile::exists(copyPath) && !QFile::exists(bakPath)) return RecoveryAction::Nothing;

  RecoveryAction action = RecoveryAction::RemovedWorkFiles;
  using plat::db::OpenMode;
  if (!Sound(dataPath, password, OpenMode::ReadWrite)) {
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
