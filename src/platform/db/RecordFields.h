#pragma once
// The fields of a record as the file format stores them: a header of
// serial types, then the values. Every length is checked against the record,
// and the values end where the record does (as the engine holds them when
// it reads a record's last field).
#include <QtGlobal>
#include <vector>

namespace plat::db {

// A field as its type reads: `integer` of an integer, `real` of a real,
// `bytes` and `size` of a text or a blob; the others hold nothing.
struct RecordField {
  int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
  qint64 integer = 0;
  double real = 0;
  const char* bytes = nullptr;  // of a text or a blob, in the record
  int size = 0;
  // A real whose bytes are not a number: the engine reads it as NULL (type
  // says so), and never stores one itself.
  bool storedNaN = false;
};

// How a record read.
enum class RecordRead {
  Held,    // it holds together and at least the fields asked for
  Short,   // it holds fewer fields than asked for (a row stored before its table gained a column)
  Broken,  // its header or its values do not hold together: no record the engine writes
};

// Reads the first `count` fields of the record of `size` bytes at `record`
// into `fields`; the rest of the header is read too (`held` receives how
// many fields the record holds). Broken when a length reaches out of the
// record or the values do not end where it does.
RecordRead ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                            int* held = nullptr);
// The same, with only the fields `wanted` lists (ascending, each below
// `count`) decoded: the others are passed over.
RecordRead ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                            const std::vector<int>& wanted, int* held = nullptr);

}  // namespace plat::db
