#pragma once
// Putting staged backup files in place of the live ones: print styles into
// the Print folder under their file names, a data file in place of the data
// file of the running version. The data file is replaced only when the staged
// copy opens with the database password, holds the data file's tables and
// passes the integrity check (every page, every index against its table); the pool is closed first, the
// current file is kept aside and put back on any failure, and the journal side files of the old file are
// removed, so the data file's name always holds a sound file.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <chrono>
#include <functional>

#include "backup/RestoreArchiveCheck.h"
#include "book/BookReplacement.h"

namespace backup {

inline const QString kRestoreFailedPrefix = QStringLiteral("恢复备份文件失败！详细信息：");
inline const QString kRestoreDone = QStringLiteral("恢复成功！系统将重启！");
// What a window shows while a restore runs.
inline const QString kRestoringText = QStringLiteral("正在恢复备份文件，请稍候......");

// The moments of the data file's replacement, in order, at which a test may stop it.
enum class RestoreStep {
  PoolClosed,   // no handle is open on the data file
  CopyMoved,    // temp.mdb holds the staged file, not yet checked
  CopyWritten,  // temp.mdb holds the staged file, checked and on the disk
  SetAside,     // bak is a second name (or a copy) of the data file
  SideFilesRemoved,
  Replaced,  // temp.mdb has taken the data file's name
  Finished,  // bak is kept under its dated name (or removed when not kept)
};

struct RestoreOptions {
  std::chrono::milliseconds waitForConnections{2000};
  std::function<void(RestoreStep)> onStep;
  // The book the restore replaces is kept beside the new one under a dated
  // name (data::KeptBookPath), stamped `keptAt` (invalid: the program's
  // clock when it is kept).
  data::KeepReplaced keepReplaced = data::KeepReplaced::Restore;
  QDateTime keptAt;
};

// The target of a print style: AppBaseDir + "/Print/" + the part of the entry
// name after its last "/", "\" or ":".
QString PrintStyleTarget(const QString& entryName);

// What a restore did.
struct RestoreOutcome {
  QString failure;            // "" when every file is in place, else kRestoreFailedPrefix + the reason
  QStringList restored;       // the names of the files put in place, in order
  bool dataReplaced = false;  // the data file now holds a restored one
  // The staging folder was emptied: after a success, whenever the program
  // starts again, and when the backup's own files were refused (a data file
  // that fails its check, a file named twice or gone); a list of them is void.
  bool stagingEmptied = false;
  // Where the replaced book is kept ("" when none was), and how many older
  // kept books were removed to make room (data::KeptBookText).
  QString keptAs;
  int removedOlder = 0;
  // Why the book could not be taken (another program, or this program's own
  // connections); None when it was, or no data file was named.
  data::BookTakeRefusal refusal = data::BookTakeRefusal::None;
  // The program starts again after a success and whenever the data file was
  // replaced: its windows and operator state belong to the old data.
  bool RestartNeeded() const { return failure.isEmpty() || dataReplaced; }
  // kRestoreDone after a success; otherwise the failure, the files that were
  // restored all the same and, when the data file was replaced, that the
  // program starts again. With `restartBlocked` (why the restart cannot be
  // prepared) the restart is not promised: the operator is asked to restart by hand.
  QString Text(const QString& restartBlocked = QString()) const;
};

// Restores `entries` (the ticked rows). Nothing is written unless every
// entry is still staged, at most one data file is named and, when one is,
// the book may be replaced (this program's connections came back and no
// other program holds it). The print styles first, in list order, then the
// data file, so that a style that cannot be written never fails a restore
// after the data file was replaced. Files before the failing one stay
// restored; the data file is the old one unless its replacement completed.
// The connection definitions are registered again
// before the call returns, whatever the result. A refusal reads in the
// system's words; the engine's text goes to the error log ("S_10010").
RestoreOutcome RestoreEntries(const QVector<RestoreEntry>& entries, const RestoreOptions& options = {});

// RestoreEntries' failure text: "" when every file is in place.
QString RestoreFiles(const QVector<RestoreEntry>& entries, const RestoreOptions& options = {});

}  // namespace backup
