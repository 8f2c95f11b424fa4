#pragma once
// The note a replacement of the book writes before its first move and
// removes after its last: which step replaced the book, and the name the
// replaced book has beside the new one. The new file is always the work file
// temp.mdb (CompactedCopyPath), and it is only ever named here once its check
// passed. The next start's recovery reads it to tell a replacement's
// leftovers from a compaction's copy cut short, to know which kept copy
// belongs to the step, and to tell the operator how the step ended.
#include <QString>
#include <optional>

#include "platform/fs/FileIdentity.h"

namespace data {

// The new file as the journal knows it. Its device and inode do not survive
// a remount of a FAT or exFAT folder (nor a USB stick on another port): its
// length and last change, which the file system keeps, tell it then.
struct NewFileMark {
  plat::fs::FileIdentity file;
  qint64 size = -1;
  qint64 changedNs = 0;  // the last change, in nanoseconds since the epoch
};

struct ReplacementJournal {
  // What replaced the book: "compaction", "restore", "damaged" (the
  // damaged-book window) or "repair".
  QString step;
  // The name (no folder) the replaced book has beside the data file while
  // the step runs: "bak", or its kept name; empty when there was no book.
  QString aside;
  // The new file the journal vouches for (its check passed): a temp.mdb that
  // is another file is none of this step's. None: any temp.mdb.
  std::optional<NewFileMark> newFile;
  // The step as the operator pressed it ("恢复数据", "初始化数据"); empty: not told.
  QString command{};
  // Whether the step had changed the book before this replacement (the
  // erase of 初始化数据, the table rewrite of a sound book's repair).
  bool changedBefore = false;
};

// The mark of the file at `path`; none when nothing is there.
std::optional<NewFileMark> NewFileMarkOf(const QString& path);
// Whether the file at `path` is the new file the journal vouches for: the
// same length, and the same device and inode or the same last change.
bool IsJournalsNewFile(const ReplacementJournal& journal, const QString& path);

// <AppBaseDir>/book.replacing
QString ReplacementJournalPath();

// Written under a name of its own and renamed into place, flushed with its
// folder. False on failure (errno says why); nothing this call wrote is left then.
bool WriteReplacementJournal(const ReplacementJournal& journal);
// The journal at its name; none when absent or not one this program wrote.
// An aside that is not a plain name beside the data file is refused.
std::optional<ReplacementJournal> ReadReplacementJournal();
// A journal written whole under its own name that a kill kept from taking
// the journal's (nothing was moved yet); none when there is no whole one.
std::optional<ReplacementJournal> ReadUnnamedReplacementJournal();
// Whether a journal, or a part of one, lies at either name.
bool ReplacementJournalThere();
// Removes the journal, and a part of one under its own name, durably.
void RemoveReplacementJournal();

// The mark of a step on the whole book the operator pressed (修复数据,
// 恢复数据, 压缩数据, 初始化数据): the line the next start tells after the
// login should this run end before the operator read the step's answer
// ("上次的【恢复数据】没有完成，数据文件未作改动！"). Written when the step
// takes its turn, before its first change; brought up to date as the step
// changes the book (the erase of 初始化数据, the new file in place); removed
// once the answer was read. A start that settled a step cut short writes
// its line here before the journal goes, and it stays until the operator
// read it after the login. Written as the journal is: whole under a name of
// its own, private to this account (0600), flushed with its folder.
// <AppBaseDir>/book.step
QString StepMarkPath();
// False on failure (errno says why); nothing this call wrote is left then.
bool WriteStepMark(const QString& line);
// The line of a mark that is there brought up to date; no mark, none written.
void UpdateStepMark(const QString& line);
// The mark's line; "" when there is none (or not one written whole).
QString ReadStepMark();
// Removes the mark, durably.
void RemoveStepMark();

}  // namespace data
