#pragma once
// The note a replacement of the book writes before its first move and
// removes after its last: which step replaced the book, and the name the
// replaced book has beside the new one. The new file is always the work file
// temp.mdb (CompactedCopyPath), and it is only ever named here once its check
// passed. The next start's recovery reads it to tell a replacement's
// leftovers from a compaction's copy cut short, and to know which kept copy
// belongs to the step.
#include <QString>
#include <optional>

#include "platform/fs/FileIdentity.h"

namespace data {

struct ReplacementJournal {
  // What replaced the book: "compaction", "restore", "damaged" (the
  // damaged-book window) or "repair".
  QString step;
  // The name (no folder) the replaced book has beside the data file while
  // the step runs: "bak", or its kept name; empty when there was no book.
  QString aside;
  // The new file the journal vouches for (its check passed): a temp.mdb that
  // is another file is none of this step's.
  std::optional<plat::fs::FileIdentity> newFile;
};

// <AppBaseDir>/book.replacing
QString ReplacementJournalPath();

// Written under a name of its own and renamed into place, flushed with its
// folder. False on failure (errno says why); nothing this call wrote is left then.
bool WriteReplacementJournal(const ReplacementJournal& journal);
// The journal at its name; none when absent or not one this program wrote.
// An aside that is not a plain name beside the data file is refused.
std::optional<ReplacementJournal> ReadReplacementJournal();
// Removes the journal, durably.
void RemoveReplacementJournal();

}  // namespace data
