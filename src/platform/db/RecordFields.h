#pragma once
// The fields of a record as the file format stores them: a header of
// serial types, then the values. Every length is checked against the record.
#include <QtGlobal>
#include <vector>

namespace plat::db {

struct RecordField {
  int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
  qint64 integer = 0;
  double real = 0;
  const char* bytes = nullptr;  // of a text or a blob, in the record
  int size = 0;
};

// Reads the first `count` fields of the record of `size` bytes at `record`
// into `fields`. With `all` the rest of the header is read too and `held`
// receives how many fields the record holds. False when the record does
// not hold together or holds fewer than `count` fields.
bool ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                      bool all = false, int* held = nullptr);
// The same, with only the fields `wanted` marks (of the first `count`)
// decoded: the others are passed over.
bool ReadRecordFields(const unsigned char* record, qint64 size, int count, RecordField* fields,
                      const std::vector<char>& wanted);

}  // namespace plat::db
