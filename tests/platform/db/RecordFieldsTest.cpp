// The fields of a record read from its bytes: each size of integer with its
// sign, and records whose header or lengths do not hold, read whole and with
// only some fields decoded (the others passed over, their lengths summed).
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "platform/db/RecordFields.h"
#include "platform/db/Sqlite.h"

namespace dbtest {
namespace {

using plat::db::ReadRecordFields;
using plat::db::RecordField;
using plat::db::RecordRead;

// A record of the file format: its header's length (one byte), the serial
// types as given (each already a varint), then the values.
QByteArray Record(const QByteArray& types, const QByteArray& values) {
  return char(types.size() + 1) + types + values;
}

const unsigned char* Bytes(const QByteArray& record) {
  return reinterpret_cast<const unsigned char*>(record.constData());
}

TEST(RecordFields, IntegersOfEverySizeReadWithTheirSign) {
  struct Case {
    char type;
    QByteArray value;
    qint64 integer;
  };
  const std::vector<Case> cases = {
      {1, QByteArray("\x80", 1), -128},
      {1, QByteArray("\x7f", 1), 127},
      {2, QByteArray("\x80\x00", 2), -32768},
      {2, QByteArray("\x01\x02", 2), 258},
      {3, QByteArray("\xff\xff\xfe", 3), -2},
      {3, QByteArray("\x7f\xff\xff", 3), 8388607},
      {4, QByteArray("\x80\x00\x00\x00", 4), -2147483648LL},
      {4, QByteArray("\x7f\xff\xff\xff", 4), 2147483647},
      {5, QByteArray("\x80\x00\x00\x00\x00\x01", 6), -(qint64(1) << 47) + 1},
      {5, QByteArray("\x00\x01\x00\x00\x00\x00", 6), qint64(1) << 32},
      {6, QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff", 8), -1},
      {6, QByteArray("\x7f\xff\xff\xff\xff\xff\xff\xff", 8), 0x7fffffffffffffffLL},
      {8, QByteArray(), 0},
      {9, QByteArray(), 1},
  };
  for (const Case& c : cases) {
    const QByteArray record = Record(QByteArray(1, c.type), c.value);
    RecordField field;
    ASSERT_EQ(ReadRecordFields(Bytes(record), record.size(), 1, &field), RecordRead::Held) << int(c.type);
    EXPECT_EQ(field.type, SQLITE_INTEGER) << int(c.type);
    EXPECT_EQ(field.integer, c.integer)
        << "serial type " << int(c.type) << ", " << c.value.toHex().constData();
  }
}

// Five fields: an integer, a text, NULL, a blob, and a text whose type takes
// two bytes of the header (200 bytes: 13 + 2 * 200 = 413).
const QByteArray kTypes = QByteArray("\x01\x13\x00\x10", 4) + QByteArray("\x83\x1d", 2);
const QByteArray kValues = QByteArray("\x07", 1) + "abc" + "xy" + QByteArray(200, 'z');

TEST(RecordFields, OnlyTheFieldsAskedForAreDecoded) {
  const QByteArray record = Record(kTypes, kValues);
  RecordField fields[5];
  fields[0].type = fields[2].type = -1;
  int held = 0;
  ASSERT_EQ(ReadRecordFields(Bytes(record), record.size(), 5, fields, std::vector<int>{1, 3, 4}, &held),
            RecordRead::Held);
  EXPECT_EQ(held, 5);
  EXPECT_EQ(fields[0].type, -1);
  EXPECT_EQ(fields[2].type, -1);
  EXPECT_EQ(fields[1].type, SQLITE_TEXT);
  EXPECT_EQ(QByteArray(fields[1].bytes, fields[1].size), "abc");
  EXPECT_EQ(fields[3].type, SQLITE_BLOB);
  EXPECT_EQ(QByteArray(fields[3].bytes, fields[3].size), "xy");
  EXPECT_EQ(fields[4].type, SQLITE_TEXT);
  EXPECT_EQ(fields[4].size, 200);
  // Asked for more fields than the record holds: it reads short.
  EXPECT_EQ(ReadRecordFields(Bytes(record), record.size(), 7, fields, std::vector<int>{6}, &held),
            RecordRead::Short);
  EXPECT_EQ(held, 5);
}

// Each record read whole, with every field decoded, with the first alone,
// and with none: the answer is the same, wherever the fault lies.
TEST(RecordFields, ARecordThatDoesNotHoldIsBrokenHoweverFewFieldsAreDecoded) {
  struct Case {
    const char* what;
    QByteArray record;
    RecordRead read;
  };
  const std::vector<Case> cases = {
      {"sound", Record(kTypes, kValues), RecordRead::Held},
      {"a value byte more than the types say", Record(kTypes, kValues + 'q'), RecordRead::Broken},
      {"a value byte less", Record(kTypes, kValues.chopped(1)), RecordRead::Broken},
      {"a reserved type last", Record(kTypes + '\x0a', kValues), RecordRead::Broken},
      {"a reserved type first", Record('\x0b' + kTypes, kValues), RecordRead::Broken},
      {"a one-byte text type past the record's end", Record(kTypes + '\x7f', kValues), RecordRead::Broken},
      {"a long text type past the record's end",
       Record(kTypes + QByteArray("\x84\x80\x80\x80\x0d", 5), kValues), RecordRead::Broken},
      {"a type's varint cut by the header's end", Record(kTypes + '\x81', kValues), RecordRead::Broken},
      {"a header longer than the record", QByteArray("\x7f\x01\x01", 3), RecordRead::Broken},
      {"a header of no byte", QByteArray(), RecordRead::Broken},
  };
  for (const Case& c : cases) {
    RecordField fields[5];
    const auto* bytes = Bytes(c.record);
    EXPECT_EQ(ReadRecordFields(bytes, c.record.size(), 5, fields), c.read) << c.what;
    EXPECT_EQ(ReadRecordFields(bytes, c.record.size(), 5, fields, std::vector<int>{0}), c.read) << c.what;
    EXPECT_EQ(ReadRecordFields(bytes, c.record.size(), 5, fields, std::vector<int>{}), c.read) << c.what;
    EXPECT_EQ(ReadRecordFields(bytes, c.record.size(), 1, fields), c.read) << c.what;
  }
}

}  // namespace
}  // namespace dbtest
