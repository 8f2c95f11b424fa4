#pragma once
// Start-up clean-up after a compaction that was cut short (power loss, a
// killed process). A compaction leaves at most two work files beside the data
// file in the program folder: the compacted copy "temp.mdb" and the set-aside
// file "bak". Whatever moment it stopped at, one of the three files holds
// every row; this keeps that one under the data file's name and removes the
// others.
#include <QByteArray>
#include <QString>

namespace data {

class BookReplacement;

enum class RecoveryAction {
  Nothing,           // no work file was there
  RemovedWorkFiles,  // the data file was sound; temp.mdb and bak were removed
  RestoredSetAside,  // bak took the data file's name
  RestoredCopy,      // temp.mdb took the data file's name
  NoSoundFile,       // no file opens with the password and the factory tables; all left as they are
  Busy,              // another program holds the data file: its work files are left to it
};

// Works on DataFilePath(), <AppBaseDir>/temp.mdb and <AppBaseDir>/bak. A file
// counts as sound when it opens with the password and holds the data file's
// factory tables; a sound data file is never replaced. Prefers the set-aside
// file (the data as it was before the compaction) to the compacted copy.
// Every action other than Nothing writes an error-log line. Never raises.
//
// The work files are judged only on a book no other program holds (a restore
// or compaction of another program uses the same names): the start's
// recovery takes the book itself (BookReplacement, PoolAtTake::NotOpen), and
// a book another program holds is Busy, whatever its work files.
RecoveryAction ResolveInterruptedCompaction(const QByteArray& password);

// The same within a step of this program that holds the book through `book`
// (a compaction or restore resolving the files of an earlier run first). The
// book stays held from the look at it until the sound file has its name and
// the other work files are gone (BookReplacement::Look takes it again after
// the look's handle closed), and the file then at the name is held when the
// call returns. Busy: the book could not be held again (another program took
// it meanwhile, or changed it); nothing was touched and nothing is held.
RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, BookReplacement& book);

}  // namespace data
