#pragma once
// Whether a database file is one the program can use: it opens with the key,
// holds the tables asked for and, as deep as asked, passes the engine's own
// check of its pages.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>

#include "platform/db/EngineError.h"  // CheckStoppedOutsideFile

struct sqlite3;

namespace plat::db {

enum class CheckDepth {
  Open,       // opens with the key and holds the required tables
  Length,     // and its length is whole pages, as many as its header counts
  Quick,      // and PRAGMA quick_check: every page read, every b-tree walked
  Integrity,  // and every index compared with its table's rows (IndexComparison.h)
};

struct IndexAgreement;
class PageSink;

// Opens `path` read-only and checks it. DbError with the engine's text
// (which may name the path) when it does not pass; nothing is written. At
// Integrity one pass over the file's pages (OnePassCheck.h) shows a sound
// file sound; else the page check and the comparison of the indexes with
// their tables read the file side by side on handles of their own, the
// rows StrictCheck.h finds after them, and what the pass found that the
// engine never writes refuses the file whatever they find: the page check
// on one thread (a page cache of 1 MiB), the comparison's reads shared among
// as many handles as there are cores, at most four (CompareIndexesOfFile; 2 MiB a handle, one
// more handle to plan): at most 11 MiB of page cache in all. The file is
// one no program writes meanwhile (a backup's copy, a file to restore). `found` (at Integrity, when
// given) receives what the comparison found, so a refusal can say which rows.
// `sink` (at Integrity, when given) is handed the pages the one pass reads
// (OnePassCheck.h): some or all of them, or none where the pass does not run.
void CheckDatabaseFile(const QString& path, const QByteArray& password, const QStringList& requiredTables,
                       CheckDepth depth, IndexAgreement* found = nullptr, PageSink* sink = nullptr);

// The check of every page on an open handle (Quick or Integrity), with a
// small page cache: the rows of its answer ("ok", or the problems it found).
// PRAGMA quick_check reads every page and walks every b-tree; Integrity then
// compares every index with its table (CompareIndexesWithTables), which
// tells the pages a lost write left as they were saves earlier, as PRAGMA
// integrity_check does, in two ordered reads of the book and a page cache
// of a few MiB, then reads the rows integrity_check alone finds (NULLs in
// NOT NULL columns, StrictCheck.h). `rc` is the engine's code when the check itself stopped on
// a failure; the last row is then the engine's message. The rows indexes
// list that their tables lost are looked up and named in the rows. With
// `agreement` the comparison runs even on a book the page check found
// damaged, and `agreement` is filled.
QStringList PageCheckVerdict(sqlite3* db, CheckDepth depth, int& rc, IndexAgreement* agreement = nullptr);

// The length rule on a handle open on `path`: the file holds whole cipher
// pages and, unless a write-ahead log holds frames still to be copied in, as
// many as the header counts. DbError (SQLITE_CORRUPT) naming the fault.
void CheckFileLength(sqlite3* db, const QString& path);

// Whether a failure is the file's own: damaged, cut short, not a database or
// not this program's (as opposed to a missing file, a lock or a full disk).
bool IsDamagedFileError(const std::exception& failure);

}  // namespace plat::db
