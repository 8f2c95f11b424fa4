#pragma once
// Books of the forms the program writes, for the tests of the one-pass
// check, and saves to make after a copy of one is taken.
#include <QString>

namespace dbtest {

// How a book of the program's forms is filled.
enum class Shape {
  Deep,    // trees of three levels and more (a few thousand rows with long keys)
  Census,  // at 1 KiB pages, trees of three levels in some 150 pages
  Small,   // a few dozen pages
};

// Tables and indexes of every kind the comparison reads: NOCASE, DESC,
// UNIQUE over NULLs, several columns, a column of integers and reals equal
// to them, of text and blobs; a table with a text key (the engine's own
// index), rows that overflow their page, in a table and in an index; rows
// deleted without VACUUM so the free list holds pages.
void MakeBook(const QString& path, int pageSize, Shape shape);

// Saves after a copy of a MakeBook book: inserts, updates of indexed columns
// and of columns no index holds, deletes, a row that overflows rewritten;
// each its own transaction.
extern const QString kLaterSaves;

// Forms the check may refuse to read (it then answers false): a table
// without rowid, an index of part of the rows, one of an expression, rows
// stored before their table gained the column an index holds.
void MakeOtherFormsBook(const QString& path, int pageSize);
// Saves after a copy of a MakeOtherFormsBook book.
extern const QString kOtherFormsSaves;

}  // namespace dbtest
