#pragma once
// The check of a book's file in one pass over its pages (a backup's copy, a
// file to restore, a book in use whose log is copied in): each page is read from the file, its checksum
// verified and decrypted once, and that one read serves both the walk of
// every b-tree (what PRAGMA quick_check finds: a page used twice or never,
// cells overlapping or reaching out of their page, keys out of order,
// overflow chains and the free list that do not add up, trees of uneven
// depth) and the comparison of every index with its table (what
// IndexAgreement.h finds: an index that does not list exactly its table's
// rows, entries out of their declared order or not unique).
//
// The pass only ever shows a file sound. Where it finds anything amiss, or
// the file has a form it does not read (auto vacuum, a table without rowid,
// an index of expressions or of part of the rows or in RTRIM order, a row
// stored before its table gained a column an index covers, or a NOT NULL
// column whose default is not a plain literal), it answers NotShown and the
// caller runs the engine's own check, which says what is wrong. What the
// engine never writes (a real whose bytes are not a number, which it reads
// as NULL; a record whose fields do not end where it does; a collation it
// does not define) the pass answers Damaged: the file is refused whatever the
// engine's check finds, which then names what else is wrong. The file must hold the
// book whole: no frames of a log, no journal, that it lacks (the caller
// sees to that; LogCopiedIn.h for a book in use).
//
// The pages are shared among `workers` threads by subtree; each holds the
// pages of one path from a root to a leaf and the keys it compares, beside
// a bitmap of one bit per page of the file: 32 KiB for a 1 GiB file of 4 KiB
// pages, whatever the tables hold.
#include <QByteArray>
#include <QString>
#include <functional>

struct sqlite3;

namespace plat::db {

class PageSink;

enum class OnePass {
  Sound,     // every page, every tree and every index hold
  NotShown,  // something does not hold, or the file has a form not read here
  Damaged,   // the file holds what the engine never writes (`damage` says what)
  Stopped,   // `stop` answered true
};

// The check of the file at `path`. `db` is a handle open on the same file
// (its schema is read through it); `password` keys the file; each thread
// but the first opens a read-only handle of its own on `path`. The pages
// are read through the engine's own file of each handle, below the cipher:
// no descriptor of this program is opened or closed on the file (closing
// one would drop the locks the engine holds on it). `stop` is polled
// between the parts of the walk. `damage` (when given) receives a line in
// the engine's manner for an answer Damaged. `sink` (when given) is handed
// every page the pass reads, as the file holds it (PageSink.h); a pass that
// ends early, or finds the file in a form it does not read, hands on fewer.
OnePass OnePassCheck(sqlite3* db, const QString& path, const QByteArray& password, int workers,
                     const std::function<bool()>& stop = {}, QString* damage = nullptr,
                     PageSink* sink = nullptr);

// True when OnePassCheck finds the file sound.
bool PassesOnePassCheck(sqlite3* db, const QString& path, const QByteArray& password, int workers);

}  // namespace plat::db
