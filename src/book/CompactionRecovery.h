#pragma once
// Start-up clean-up after a step that replaces the book was cut short (power
// loss, a killed process). A compaction or restore leaves at most these work
// files beside the data file in the program folder: the new file "temp.mdb",
// the set-aside file "bak" (or the kept copy under its dated name) and the
// journal that names the step (ReplacementJournal), written once temp.mdb
// passed its check and before the first move. With the journal, the book is
// left as it was when temp.mdb was never renamed, and the kept copy stays
// when it was; without it, temp.mdb is a copy no check passed and never takes
// the book's name.
#include <QByteArray>
#include <QString>

namespace data {

class BookReplacement;

enum class RecoveryAction {
  Nothing,           // no work file was there
  RemovedWorkFiles,  // the data file was sound; temp.mdb and bak were removed
  RestoredSetAside,  // bak took the data file's name
  RestoredCopy,      // temp.mdb, checked before its replacement's journal named it, took the data file's name
  UndidReplacement,  // a journaled replacement had not renamed its new file: it and the second name went
  FinishedReplacement,  // a journaled replacement had renamed its new file: bak and the journal went
  NoSoundFile,          // no file opens with the password and the factory tables; all left as they are
  Busy,                 // another program holds the data file: its work files are left to it
  OfferedSetAside,      // a data file that is not sound stays; the sound bak went among the backups
};

// Works on DataFilePath(), <AppBaseDir>/temp.mdb, <AppBaseDir>/bak and the
// journal. A file counts as sound when it opens with the password and holds
// the data file's factory tables; without a journal a data file is never
// replaced: a sound one keeps its name, and one that is not sound stays for
// the damaged-book window, which offers a sound bak beside the backups
// (自动备份数据); only a name that holds nothing takes a sound bak.
// Every action other than Nothing writes an error-log line. Never raises.
//
// The work files are judged only on a book no other program holds (a restore
// or compaction of another program uses the same names): the start's
// recovery takes the book itself (BookReplacement, PoolAtTake::NotOpen), and
// a book another program holds is Busy, whatever its work files.
//
// `told` (when given) receives the line the operator reads after the login
// of a step cut short that the journal names: undone ("上次的【恢复数据】没有
// 完成，数据文件未作改动！") or found done ("上次的【恢复数据】已完成，原数据
// 文件已保留为【…】！"), else the line of the step's mark (a step the last
// run did not see answered, or a line a start ended before its login did
// not show); "" when there is nothing to tell. The line a journal gives is
// written to the mark before the journal goes; the mark goes once the
// operator read it (data::RemoveStepMark).
RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, QString* told = nullptr);

// The same within a step of this program that holds the book through `book`
// (a compaction or restore resolving the files of an earlier run first). The
// book stays held from the look at it until the sound file has its name and
// the other work files are gone (BookReplacement::Look takes it again after
// the look's handle closed), and the file then at the name is held when the
// call returns. Busy: the book could not be held again (another program took
// it meanwhile, or changed it); nothing was touched and nothing is held.
RecoveryAction ResolveInterruptedCompaction(const QByteArray& password, BookReplacement& book);

}  // namespace data
