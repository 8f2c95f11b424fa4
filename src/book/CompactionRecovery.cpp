#include "book/CompactionRecovery.h"

#include <fcntl.h>
#include <stdio.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/ReplacementJournal.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/Durable.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

const QString kRecoveryLogCode = QStringLiteral("CompactDataFile_10001");

enum class Soundness { Sound, Unsound, Busy };

// The data file is opened as the pool opens it, so that a write-ahead log a
// crash left beside it is applied, not taken for damage, and closed without
// copying that log in (the book may be a damaged one: it and its log stay as
// they are); the work files are only read. Neither open writes to an empty
// or foreign file. A file whose lock another program holds is busy, not unsound.
Soundness Judge(const QString& path, const QByteArray& password, plat::db::OpenMode mode) {
  if (!QFile::exists(path)) return Soundness::Unsound;
  try {
    plat::db::CloseKeepingLog(plat::db::OpenKeyedHandle(path, password, mode, DataFileTables()));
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

bool WorkFilesThere() {
  return QFile::exists(CompactedCopyPath()) || QFile::exists(SetAsidePath()) || ReplacementJournalThere();
}

// The replaced book's second name a journal gives: bak, or a kept book's
// name beside the data file; "" for anything else (nothing else is touched).
QString JournaledAside(const ReplacementJournal& journal) {
  if (journal.aside == QFileInfo(SetAsidePath()).fileName()) return SetAsidePath();
  if (!IsKeptBookName(journal.aside)) return QString();
  return QFileInfo(DataFilePath()).absolutePath() + QLatin1Char('/') + journal.aside;
}

// A kept name the journal gives (not bak).
bool KeptAside(const QString& aside) { return !aside.isEmpty() && aside != SetAsidePath(); }

// A kept name that never came to be (its copy cut short) or that is the
// book's own file (a recovery killed as it undid the step).
bool AsideNoCopy(const QString& aside) {
  return KeptAside(aside) && (!QFile::exists(aside) || plat::fs::SameFile(aside, DataFilePath()));
}

// Whether what stands at the book's name is the book the step began with:
// its new file still under the work name (whether or not it still reads as
// the journal's file: a copy of the folder or a remount of a FAT stick
// changes its identity and its times), or a kept name that is no copy.
bool ReplacementUndone(const QString& aside) {
  return QFile::exists(DataFilePath()) && (QFile::exists(CompactedCopyPath()) || AsideNoCopy(aside));
}

// A log the step moved beside the kept copy goes back beside the book it
// belongs to (over an empty one a look at the book may have left).
void PutBackLog(const QString& aside) {
  const QString wal = DataFilePath() + QStringLiteral("-wal");
  const QString asideWal = aside + QStringLiteral("-wal");
  if (!QFile::exists(asideWal)) return;
  if (QFile::exists(wal) && QFileInfo(wal).size() > 0) return;
  if (::rename(QFile::encodeName(asideWal).constData(), QFile::encodeName(wal).constData()) == 0) {
    plat::fs::SyncFolderOf(wal);
  }
}

// The second name, and a copy of the book cut short on its way there.
void RemoveAside(const QString& aside) {
  if (aside.isEmpty()) return;
  plat::fs::DeleteFile(aside + QStringLiteral(".copying"));
  RemoveDatabaseFile(aside);
}

QString UndoneText(const ReplacementJournal& journal) {
  return StepUndoneText(journal.command, journal.changedBefore);
}

QString FinishedText(const ReplacementJournal& journal, const QString& kept) {
  return StepDoneText(journal.command, kept, journal.step == QLatin1String("damaged"));
}

// Moves `bakPath` into 自动备份数据 as a bare data file stamped with its last
// change, under a name nothing holds yet; the new path, "" on failure.
QString OfferAsBackup(const QString& bakPath) {
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据");
  if (!QDir().mkpath(folder)) return QString();
  const QDateTime changed = QFileInfo(bakPath).lastModified();
  const QString base =
      folder + QLatin1Char('/') + QFileInfo(DataFilePath()).fileName() + QStringLiteral("_较早的数据文件_");
  for (int n = 0; n < 100; ++n) {
    const QString path =
        base + changed.addSecs(n).toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bak");
    const QByteArray from = QFile::encodeName(bakPath);
    const QByteArray to = QFile::encodeName(path);
    // Never over a file that is there.
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // A file system that cannot be asked not to replace: the one program on the book looks first.
    if (moved != 0 && errno == EINVAL && !QFile::exists(path))
      moved = ::rename(from.constData(), to.constData());
    if (moved == 0) {
      RemoveDatabaseSideFiles(bakPath);
      plat::fs::SyncFolderOf(path);
      plat::fs::SyncFolderOf(bakPath);
      return path;
    }
    if (errno != EEXIST) return QString();
  }
  return QString();
}

// What the operator reads of a bak offered among the backups.
QString OfferedText(const QString& offered) {
  return QStringLiteral("数据文件旁较早的一份数据文件已放入【自动备份数据】，名为【") +
         plat::fs::ExtractFileName(offered) + QStringLiteral("】，可以用【恢复数据】选用！");
}

// The start's line of a step it settled stays in the step's mark until the
// operator read it after the login: written before the journal goes, so that
// a start killed before its login leaves it to the next.
void Tell(QString* told, const QString& text) {
  if (told == nullptr) return;
  *told = text;
  if (!text.isEmpty()) WriteStepMark(text);
}

// The leftovers of a replacement its journal names. Its new file still
// under the work name means the rename never went through: the book is as it
// was, its second name and the new file go. So does a kept name that never
// came to be (its copy cut short) or that is the book's own file (a recovery
// killed as it undid the step): a kept name is a copy, or it goes. Else the
// new file has the book's name: the kept copy stays under its name, bak
// goes. A temp.mdb that is another file than the one the journal vouches for
// passed no check and never takes the book's name.
RecoveryAction SettleJournaled(const ReplacementJournal& journal, const QString& aside, Soundness data,
                               const QByteArray& password, BookReplacement& book, QString* told) {
  const QString dataPath = DataFilePath();
  const QString copyPath = CompactedCopyPath();
  const QString step = journal.step;
  const bool copyThere = QFile::exists(copyPath);
  const bool newThere = copyThere && IsJournalsNewFile(journal, copyPath);
  const bool kept = KeptAside(aside);
  RecoveryAction action = RecoveryAction::NoSoundFile;
  // Only a new file gone from its work name is taken for a finished replacement.
  if (QFile::exists(dataPath) && !ReplacementUndone(aside)) {
    if (kept) {
      plat::fs::DeleteFile(aside + QStringLiteral(".copying"));
    } else {
      RemoveAside(aside);
    }
    if (copyThere && data == Soundness::Sound) RemoveDatabaseFile(copyPath);
    core::WriteErrorLog(
        kRecoveryLogCode,
        QStringLiteral("the %1 cut short had put its new file in place (%2)%3")
            .arg(step, dataPath,
                 kept ? QStringLiteral("; the replaced book is kept as ") + aside : QString()));
    Tell(told, FinishedText(journal, kept ? aside : QString()));
    action = RecoveryAction::FinishedReplacement;
  } else if (QFile::exists(dataPath)) {
    // The log the step moved beside the kept name is the book's, whatever
    // the work files now read as; a log that cannot go back (the book has
    // one) stays with its kept copy. The second name first: killed after
    // it, the next start finds the journal's new file and does the rest.
    if (kept) PutBackLog(aside);
    if (kept && QFile::exists(aside + QStringLiteral("-wal"))) {
      plat::fs::DeleteFile(aside + QStringLiteral(".copying"));
      core::WriteErrorLog(
          kRecoveryLogCode,
          QStringLiteral("the log beside %1 could not go back to the book; both are kept").arg(aside));
    } else {
      RemoveAside(aside);
    }
    if (newThere || data == Soundness::Sound) RemoveDatabaseFile(copyPath);
    core::WriteErrorLog(kRecoveryLogCode,
                        QStringLiteral("the %1 cut short had not replaced the book; it is as it was (%2)")
                            .arg(step, dataPath));
    Tell(told, UndoneText(journal));
    action = RecoveryAction::UndidReplacement;
  } else {
    // No book at the name at all: the one set aside, else the new file,
    // which passed its check before the journal named it.
    using plat::db::OpenMode;
    const bool asideSound = !aside.isEmpty() && Sound(aside, password, OpenMode::ReadOnly);
    const bool copySound = !asideSound && newThere && Sound(copyPath, password, OpenMode::ReadOnly);
    const QString from = asideSound ? aside : copyPath;
    // A kept name's log is the book's: it follows it to the book's name.
    if (copySound || (asideSound && !kept)) RemoveDatabaseSideFiles(from);
    if ((asideSound || copySound) && book.PutInPlace(from)) {
      if (asideSound && kept) PutBackLog(aside);
      if (asideSound && newThere) RemoveDatabaseFile(copyPath);
      plat::fs::DeleteFile(aside + QStringLiteral(".copying"));
      core::WriteErrorLog(
          kRecoveryLogCode,
          QStringLiteral("the data file of the %1 cut short was put back from %2").arg(step, from));
      action = asideSound ? RecoveryAction::RestoredSetAside : RecoveryAction::RestoredCopy;
      Tell(told, asideSound ? UndoneText(journal) : FinishedText(journal, QString()));
      if (!book.TakeAgain().isEmpty()) {
        RemoveReplacementJournal();
        return LeftBusy(dataPath, book.Holder());
      }
    } else {
      core::WriteErrorLog(
          kRecoveryLogCode,
          QStringLiteral("the %1 cut short left no sound data file (%2)").arg(step, dataPath));
      return RecoveryAction::NoSoundFile;
    }
  }
  RemoveReplacementJournal();
  return action;
}

// A sound bak beside a book that is not: bak goes among the backups the
// damaged-book window offers (自动备份数据, a bare data file named by its
// time), the book stays as it is, and the operator reads what happened.
RecoveryAction OfferSetAside(const std::optional<ReplacementJournal>& unnamed, const QString& what,
                             QString* told) {
  const QString bakPath = SetAsidePath();
  const QString offered = OfferAsBackup(bakPath);
  if (offered.isEmpty()) {
    core::WriteErrorLog(
        kRecoveryLogCode,
        QStringLiteral("%1 left a data file that is not sound (%2) and a sound bak that cannot "
                       "go to the backups: both are left as they are")
            .arg(what, DataFilePath()));
    return RecoveryAction::NoSoundFile;
  }
  Tell(told, (unnamed ? UndoneText(*unnamed) : QString()) + OfferedText(offered));
  RemoveDatabaseFile(CompactedCopyPath());
  RemoveReplacementJournal();
  core::WriteErrorLog(kRecoveryLogCode,
                      QStringLiteral("%1 left a data file that is not sound (%2): it stays; the sound bak is "
                                     "offered among the backups as %3")
                          .arg(what, DataFilePath(), offered));
  return RecoveryAction::OfferedSetAside;
}

RecoveryAction Resolve(const QByteArray& password, BookReplacement& book, QString* told) {
  const QString dataPath = DataFilePath();
  const QString copyPath = CompactedCopyPath();
  const QString bakPath = SetAsidePath();
  if (!WorkFilesThere()) return RecoveryAction::Nothing;
  const std::optional<ReplacementJournal> journal = ReadReplacementJournal();
  const QString aside = journal ? JournaledAside(*journal) : QString();
  // The book is held: a log moved beside the kept copy goes back before the
  // look, which would otherwise start the book a new one, whenever the step
  // is undone.
  if (journal && KeptAside(aside) && ReplacementUndone(aside)) PutBackLog(aside);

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
  if (journal) return SettleJournaled(*journal, aside, data, password, book, told);

  // Without a journal the work files are those of a step cut short before
  // its first move (or an older version's): temp.mdb passed no check that
  // this program knows of and never takes the book's name. A journal written
  // whole that a kill kept from its name names the step; nothing was moved.
  const std::optional<ReplacementJournal> unnamed = ReadUnnamedReplacementJournal();
  const QString what =
      unnamed ? QStringLiteral("the %1 cut short before it set the book aside").arg(unnamed->step)
              : QStringLiteral("a compaction, restore or repair cut short before it set the book aside");
  if (data == Soundness::Sound) {
    if (unnamed) Tell(told, UndoneText(*unnamed));
    RemoveDatabaseFile(copyPath);
    RemoveDatabaseFile(bakPath);
    RemoveReplacementJournal();
    core::WriteErrorLog(
        kRecoveryLogCode,
        QStringLiteral("removed the work files of %1 (%2)").arg(what, core::AppBaseDir.Get()));
    return RecoveryAction::RemovedWorkFiles;
  }
  // A second name of the unsound book is no better than the book, and a
  // handle closed on it would let the hold go.
  const bool bakSound =
      !plat::fs::SameFile(bakPath, dataPath) && Sound(bakPath, password, OpenMode::ReadOnly);
  if (!bakSound) {
    core::WriteErrorLog(kRecoveryLogCode,
                        QStringLiteral("%1 left no sound data file (%2)").arg(what, dataPath));
    return RecoveryAction::NoSoundFile;
  }
  // A book at the name that is not sound is still the operator's: no start
  // can tell it from one damaged some other way, nor bak from a file of an
  // older run. It stays, for the damaged-book window, and bak is offered
  // there beside the backups. A name that holds nothing (an older version's
  // compaction cut short between its renames) is no book.
  if (QFileInfo(dataPath).size() > 0) return OfferSetAside(unnamed, what, told);
  // The other work file goes first, while the book is still held: once the
  // sound one has the name, another program may take the book.
  if (unnamed) Tell(told, UndoneText(*unnamed));
  RemoveDatabaseFile(copyPath);
  RemoveDatabaseSideFiles(bakPath);
  RemoveReplacementJournal();
  if (!book.PutInPlace(bakPath)) {
    core::WriteErrorLog(kRecoveryLogCode, QStringLiteral("cannot move %1 over %2").arg(bakPath, dataPath));
    return RecoveryAction::NoSoundFile;
  }
  core::WriteErrorLog(kRecoveryLogCode,
                      QStringLiteral("the data file was restored from the set-aside file bak of %1 (%2)")
                          .arg(what, dataPath));
  // The caller goes on with the file now at the name.
  if (!book.TakeAgain().isEmpty()) return LeftBusy(dataPath, book.Holder());
  return RecoveryAction::RestoredSetAside;
}

}  // namespace

RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, QString* told) {
  if (told != nullptr) told->clear();
  RecoveryAction action = RecoveryAction::Nothing;
  if (WorkFilesThere()) {
    // No handle of this program has the book open yet: the hold is the lock alone.
    BookReplacement book(std::chrono::milliseconds(0), PoolAtTake::NotOpen);
    if (!book.Take().isEmpty()) return LeftBusy(DataFilePath(), book.Holder());
    action = Resolve(password, book, told);
    book.Finish();
  }
  // A step the last run did not see answered, or a line a start killed
  // before its login did not show.
  if (told != nullptr && told->isEmpty()) *told = ReadStepMark();
  return action;
}

RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, BookReplacement& book) {
  return Resolve(password, book, nullptr);
}

}  // namespace data
