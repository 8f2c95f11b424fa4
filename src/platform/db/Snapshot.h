#pragma once
// Consistent keyed copies of a live database file.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace plat::db {

// What a snapshot cost the writers.
struct SnapshotFacts {
  qint64 bytes = 0;        // of the data file as copied
  double lockHeldMs = 0;   // how long writers were held back (they wait, they do not fail)
  bool logCopied = false;  // committed pages still in the log were copied and applied to the copy
  bool announced = false;  // `copied` was called
};

// Called just before the file's bytes are copied, while the file is held
// still, when the copy will need no log applied (settling then rewrites no
// more than its first page): `size` is the copy's length, `inPlace` the bytes
// of the copy written so far (it only grows; -1 once the copy failed). The
// copy's bytes beyond its first 64 KiB are final once in place and may be
// read on another thread while the snapshot goes on.
using Copied = std::function<void(qint64 size, std::shared_ptr<const std::atomic<qint64>> inPlace)>;

// Writes the database of a read-write definition into destPath as one
// consistent snapshot, keyed with the same password; a file already at
// destPath is replaced. The file's own encrypted bytes are copied after a
// checkpoint has moved what the log holds into the file, taken under the
// write lock (writers wait a moment, readers go on; the lock is taken with
// priority over this process's writers, WriterGate.h); a read transaction
// started then keeps every checkpoint from writing into the file what the
// copy must not hold, so writers commit during the copy and their saves stay
// out of it. Committed pages that a reader elsewhere kept in the log are
// copied with it (under the lock) and applied to the copy; so is the whole
// log of a book whose log stays out of its file (KeptLog.h), which no
// checkpoint touches: the book and its log stay as they are. The copy ends
// in journal mode DELETE with no log beside it, and has opened with the key
// and read its schema. The data file is read through a descriptor this
// process keeps open, the log through the engine's own handle on it: no
// descriptor of the book is ever closed, since that would drop the engine's
// locks on it. DbError on failure, after which destPath does not exist.
SnapshotFacts SnapshotDatabase(const QString& defName, const QString& destPath, const Copied& copied = {});

// Called on the snapshot's thread once the write lock is let go, just before
// the data file is copied while writers commit; tests write then. Returns the
// previous hook.
using CopyingHook = std::function<void()>;
CopyingHook SetCopyingHook(CopyingHook hook);

}  // namespace plat::db
