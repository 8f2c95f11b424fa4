#include "data/CompactionRecovery.h"

#include <QFile>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/CompactionFiles.h"
#include "platform/db/KeyedHandle.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

const QString kLogCode = QStringLiteral("CompactDataFile_10001");

bool Sound(const QString& path, const QByteArray& password) {
  if (!QFile::exists(path)) return false;
  try {
    plat::db::CloseHandle(
        plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly, DataFileTables()));
    return true;
  } catch (const std::exception&) {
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
  if (!Sound(dataPath, password)) {
    if (Sound(bakPath, password) && PutInPlace(bakPath, dataPath)) {
      action = RecoveryAction::RestoredSetAside;
    } else if (Sound(copyPath, password) && PutInPlace(copyPath, dataPath)) {
      action = RecoveryAction::RestoredCopy;
    } else {
      core::WriteErrorLog(kLogCode, QStringLiteral("an interrupted compaction left no sound data file (%1)")
                                        .arg(dataPath));
      return RecoveryAction::NoSoundFile;
    }
  }
  RemoveDatabaseFile(copyPath);
  RemoveDatabaseFile(bakPath);
  const QString what = action == RecoveryAction::RestoredSetAside ? QStringLiteral("set-aside file bak")
                       : action == RecoveryAction::RestoredCopy   ? QStringLiteral("compacted copy temp.mdb")
                                                                  : QString();
  core::WriteErrorLog(kLogCode, what.isEmpty()
                                    ? QStringLiteral("removed the work files of an interrupted compaction (%1)")
                                          .arg(core::AppBaseDir.Get())
                                    : QStringLiteral("the data file was restored from the %1 of an "
                                                     "interrupted compaction (%2)")
                                          .arg(what, dataPath));
  return action;
}

}  // namespace data
