// Compactly kept rows: every value reads back as it was given, and a table
// over them behaves exactly like a table over the same rows in full form.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/dataset/CompactRows.h"
#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/dataset/RowView.h"

namespace {

using namespace plat::db;

// ---- values ----------------------------------------------------------------------

struct ValueCase {
  // Also becomes the test's name through the generator below, so it must be unique and made of
  // letters, digits and underscores.
  const char* name;
  // The kind of the column, which the value need not match: stray_text_in_number puts a string
  // into an Integer column and expects the string back.
  FieldKind kind;
  QVariant value;
  bool asBytes = true;  // a text is given as UTF-8 bytes, as a reader gives it
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

// Same type, same value; doubles to the bit, date-times in the same time spec.
void ExpectSame(const QVariant& got, const QVariant& want, const std::string& where) {
  // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
  ASSERT_EQ(got.isValid(), want.isValid()) << where;
  if (!want.isValid()) return;
  ASSERT_EQ(got.typeId(), want.typeId()) << where;
  if (want.typeId() == QMetaType::Double) {
    const double a = got.toDouble();
    // The bytes are compared because == takes -0.0 and 0.0 as equal, and a lost sign would pass
    // unnoticed.
    const double b = want.toDouble();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << where << ": " << a << " vs " << b;
    return;
  }
  if (want.typeId() == QMetaType::QDateTime) {
    // Two QDateTime values are equal when they mean the same instant, so 08:00 at +8 hours equals
    // 00:00 UTC. The spec and the offset need checks of their own.
    EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << where;
    EXPECT_EQ(got.toDateTime().offsetFromUtc(), want.toDateTime().offsetFromUtc()) << where;
  }
  EXPECT_EQ(got, want) << where;
  EXPECT_EQ(got.toString(), want.toString()) << where;
}

// The text cycles through 50 neighbouring characters of three UTF-8 bytes each, so 3000 characters
// make 9000 bytes and 40000 make 120000.
QString LongText(int chars) {
  QString text;
  for (int i = 0; i < chars; ++i) text += QChar(u'收' + i % 50);
  return text;
}

class CompactValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each value three rows down a column, between NULLs, read from the rows and
// through a table over them.
TEST_P(CompactValueTest, ReadsBackExactly) {
  const ValueCase& c = GetParam();
  // The second column has a value in each row. It shows that NULLs and odd values in the first do
  // not disturb their neighbour.
  auto rows = std::make_shared<CompactRows>(QVector<FieldDef>{{"v", c.kind}, {"n", FieldKind::Integer}});
  for (int r = 0; r < 5; ++r) {
    // The Set calls name only a column: they write to the row appended last. A cell that is not
    // set stays NULL, as rows 1 and 3 rely on.
    rows->AppendRow();
    rows->SetInteger(1, r);
    if (r % 2 == 1) continue;  // rows 1 and 3 stay NULL
    if (c.asBytes && c.kind == FieldKind::String && c.value.typeId() == QMetaType::QString) {
      const QByteArray utf8 = c.value.toString().toUtf8();
      // The length is passed along, so the three bytes of "a\0b" arrive whole instead of ending at
      // the NUL.
      rows->SetText(0, utf8.constData(), int(utf8.size()));
    } else {
      // Takes the value as a ready QVariant. Strings come this way too when the case asks for it
      // or when the column is not a String one.
      rows->SetValue(0, c.value);
    }
  }
  rows->FinishFilling();
  ASSERT_EQ(rows->RowCount(), 5);
  for (int r = 0; r < 5; ++r) {
    ExpectSame(rows->Value(r, 0), r % 2 ? QVariant() : c.value, "row " + std::to_string(r));
    EXPECT_EQ(rows->IsNull(r, 0), r % 2 == 1);
    EXPECT_EQ(rows->Value(r, 1), QVariant(r));
  }
  EXPECT_FALSE(rows->Value(0, 2).isValid());  // beyond the last column

  // A table over the rows reads as one over the same values in full form.
  MemTable table;
  // The table shares ownership of the rows, which stay usable here: their Fields are read again
  // just below. OpenLoaded must follow the loading before the table is read.
  table.LoadCompactRows(rows);
  table.OpenLoaded();
  MemTable full;
  full.SetStructure(rows->Fields());
  for (int r = 0; r < 5; ++r) full.AppendReadRow({r % 2 ? QVariant() : c.value, r});
  full.OpenLoaded();
  EXPECT_EQ(table.Structure()[0].kind, c.kind);
  ExpectSame(table.Value(2, 0), c.value, "table");
  // Two steps are enough: record 1 holds the value and record 2 is NULL. Both cursors must move
  // together, since a Field reads the current record.
  for (int r = 0; r < 2; ++r, table.Next(), full.Next()) {
    Field& got = table.FieldByName("v");
    Field& want = full.FieldByName("v");
    ExpectSame(got.Value(), want.Value(), "field " + std::to_string(r));
    EXPECT_EQ(got.IsNull(), want.IsNull());
    EXPECT_EQ(got.AsString(), want.AsString());
  }
}

// In zones that skip from 02:00 to 03:00 on this night, this local time does not exist. The stored
// form has to give back whatever QDateTime made of it, milliseconds included.
const QDateTime kLocal(QDate(2024, 3, 31), QTime(2, 30, 15, 7));
const QDateTime kUtc(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
// The offset is 28800 seconds, and the instant is midnight UTC of the same day. Keeping only the
// instant would lose the offset that ExpectSame checks.
const QDateTime kOffset(QDate(2024, 6, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);

INSTANTIATE_TEST_SUITE_P(
    Kinds, CompactValueTest,
    ::testing::Values(ValueCase{"int_zero", FieldKind::Integer, QVariant(0)},
                      ValueCase{"int_min", FieldKind::Integer, QVariant(INT_MIN)},
                      ValueCase{"int_max", FieldKind::Integer, QVariant(INT_MAX)},
                      ValueCase{"int64_min", FieldKind::Int64, QVariant(qint64(LLONG_MIN))},
                      ValueCase{"int64_max", FieldKind::Int64, QVariant(qint64(LLONG_MAX))},
                      ValueCase{"int64_beyond_32_bits", FieldKind::Int64, QVariant(qint64(5000000000))},
                      ValueCase{"cents", FieldKind::Float, QVariant(1234567.89)},
                      ValueCase{"negative_cents", FieldKind::Float, QVariant(-0.01)},
                      ValueCase{"sum_residue", FieldKind::Float, QVariant(0.1 + 0.2)},
                      ValueCase{"negative_zero", FieldKind::Float, QVariant(-0.0)},
                      ValueCase{"huge_double", FieldKind::Float, QVariant(1.7976931348623157e308)},
                      ValueCase{"bool_true", FieldKind::Boolean, QVariant(true)},
                      ValueCase{"bool_false", FieldKind::Boolean, QVariant(false)},
                      ValueCase{"empty_text", FieldKind::String, QVariant(QString(""))},
                      ValueCase{"chinese_text", FieldKind::String, QVariant(QStringLiteral("差旅费报销"))},
                      ValueCase{"text_with_nul", FieldKind::String, QVariant(QString::fromUtf8("a\0b", 3))},
                      ValueCase{"long_text", FieldKind::String, QVariant(LongText(3000))},
                      ValueCase{"text_beyond_a_block", FieldKind::String, QVariant(LongText(40000))},
                      ValueCase{"text_given_whole", FieldKind::String, QVariant(QStringLiteral("given")),
                                false},
                      ValueCase{"date", FieldKind::Date, QVariant(QDate(2024, 2, 29))},
                      ValueCase{"date_day_zero", FieldKind::Date, QVariant(QDate(1899, 12, 30))},
                      ValueCase{"date_before_christ", FieldKind::Date, QVariant(QDate(-44, 3, 15))},
                      ValueCase{"negative_julian_day", FieldKind::Date, QVariant(QDate(-5000, 1, 1))},
                      ValueCase{"invalid_date", FieldKind::Date, QVariant(QDate())},
                      ValueCase{"time_last_milli", FieldKind::Time, QVariant(QTime(23, 59, 59, 999))},
                      ValueCase{"midnight", FieldKind::Time, QVariant(QTime(0, 0))},
                      ValueCase{"local_date_time", FieldKind::DateTime, QVariant(kLocal)},
                      ValueCase{"utc_date_time", FieldKind::DateTime, QVariant(kUtc)},
                      ValueCase{"offset_date_time", FieldKind::DateTime, QVariant(kOffset)},
                      ValueCase{"blob", FieldKind::Blob, QVariant(QByteArray("\0\1\2\xff", 4))},
                      ValueCase{"empty_blob", FieldKind::Blob, QVariant(QByteArray(""))},
                      ValueCase{"stray_text_in_number", FieldKind::Integer, QVariant(QStringLiteral("12a"))},
                      ValueCase{"int64_in_integer_column", FieldKind::Integer, QVariant(qint64(7))}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts given as bytes: a repeated text is one shared copy in every cell (the
// first cell included), a text seen once reads exactly, and a column whose
// texts do not repeat stops looking them up without losing one.
TEST(CompactRowsTest, RepeatedTextsShareOneCopyAndEveryTextReadsExactly) {
  // The three columns repeat differently: "name" has 40 texts besides the empty one, "code" never
  // repeats, and "late" repeats only from row 30000 on.
  const int n = 40000;
  CompactRows rows({{"name", FieldKind::String}, {"code", FieldKind::String}, {"late", FieldKind::String}});
  const auto name = [](int i) { return i % 7 == 0 ? QString("") : QStringLiteral("类别%1").arg(i % 40); };
  // After 30000 different texts comes one text 10000 times. It must read back exactly even if the
  // column has stopped looking for repeats by then.
  const auto late = [](int i) { return i < 30000 ? QStringLiteral("L%1").arg(i) : QStringLiteral("again"); };
  for (int i = 0; i < n; ++i) {
    rows.AppendRow();
    for (const auto& [column, text] :
         {std::pair{0, name(i)}, std::pair{1, QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))},
          std::pair{2, late(i)}}) {
      const QByteArray utf8 = text.toUtf8();
      rows.SetText(column, utf8.constData(), int(utf8.size()));
    }
  }
  rows.FinishFilling();
  // Maps each text to the address of its characters in the first row that showed it.
  QHash<QString, const QChar*> firstCopy;
  for (int i = 0; i < n; ++i) {
    const QString got = rows.Value(i, 0).toString();
    ASSERT_EQ(got, name(i)) << i;
    ASSERT_EQ(rows.Value(i, 1).toString(), QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))) << i;
    ASSERT_EQ(rows.Value(i, 2).toString(), late(i)) << i;
    if (got.isEmpty()) continue;
    // On first sight the lookup falls back to this row's own address, so the assertion below
    // passes trivially and the address is remembered. A later row must then match: rows 1 and 41
    // both read "类别1" and must point to the same characters.
    const QChar* copy = firstCopy.value(got, got.constData());
    firstCopy.insert(got, copy);
    ASSERT_EQ(got.constData(), copy) << "row " << i << " holds its own copy of " << got.toStdString();
  }
  // Since 7 and 40 share no factor, the empty texts at multiples of 7 hide none of the 40 names
  // for good.
  EXPECT_EQ(firstCopy.size(), 40);
}

TEST(CompactRowsTest, WholeNumbersBecomeDoublesOrWideWhenTheColumnsKindChanges) {
  CompactRows rows({{"amt", FieldKind::Integer}, {"big", FieldKind::Integer}, {"later", FieldKind::String}});
  rows.AppendRow();
  rows.SetInteger(0, 3);
  // This needs more than 32 bits although the column is still Integer. It must survive until the
  // kind becomes Int64 below.
  rows.SetInteger(1, 5000000000);
  rows.AppendRow();
  rows.SetInteger(0, -7);
  rows.SetValue(1, QVariant(-2));
  rows.AppendRow();  // NULLs
  // The kind changes in the middle of row 2, after two whole numbers were stored. 3 and -7 must
  // turn into the doubles 3.0 and -7.0, and only then is a fraction set.
  rows.SetKind(0, FieldKind::Float);
  rows.SetFloat(0, 0.9);
  rows.SetKind(1, FieldKind::Int64);
  // The column held nothing but NULLs so far, so there is no value to convert and even String can
  // become Float.
  rows.SetKind(2, FieldKind::Float);  // decided after NULLs
  rows.SetFloat(2, 2.5);
  ExpectSame(rows.Value(0, 0), QVariant(3.0), "widened");
  ExpectSame(rows.Value(1, 0), QVariant(-7.0), "widened");
  ExpectSame(rows.Value(2, 0), QVariant(0.9), "read as double");
  ExpectSame(rows.Value(0, 1), QVariant(qint64(5000000000)), "wide");
  // Only the number is compared: this cell was given as an int through SetValue, and the test does
  // not demand a type for it.
  EXPECT_EQ(rows.Value(1, 1).toLongLong(), -2);
  ExpectSame(rows.Value(2, 2), QVariant(2.5), "decided late");
  EXPECT_FALSE(rows.Value(0, 2).isValid());
  EXPECT_EQ(rows.Fields()[0].kind, FieldKind::Float);
}

// Whole values over several row blocks, then a fraction: every whole value
// read so far is widened, whichever block holds it, and NULLs stay NULL.
TEST(CompactRowsTest, AColumnThatTurnsFloatingAfterWholeValuesKeepsEveryValue) {
  CompactRows rows({{"amt", FieldKind::Integer}, {"n", FieldKind::Integer}});
  const int whole = 2500;  // past the first two blocks of 1024 rows
  for (int i = 0; i < whole; ++i) {
    rows.AppendRow();
    // Each row with remainder 3 after division by 7 stays NULL; the others run from -1000 to 1499,
    // so both signs are widened.
    if (i % 7 != 3) rows.SetInteger(0, i - 1000);
    rows.SetInteger(1, i);
  }
  // 2500 rows are two full blocks of 1024 and 452 rows of a third, so the change has to reach
  // blocks already completed as well as the open one.
  rows.SetKind(0, FieldKind::Float);
  rows.AppendRow();
  rows.SetFloat(0, 12.34);
  rows.SetInteger(1, whole);
  rows.FinishFilling();
  ASSERT_EQ(rows.RowCount(), whole + 1);
  for (int i = 0; i < whole; ++i) {
    if (i % 7 == 3) {
      ASSERT_FALSE(rows.Value(i, 0).isValid()) << i;
    } else {
      ASSERT_EQ(rows.Value(i, 0).typeId(), QMetaType::Double) << i;
      ASSERT_EQ(rows.Value(i, 0).toDouble(), double(i - 1000)) << i;
    }
    ASSERT_EQ(rows.Value(i, 1).toInt(), i) << i;
  }
  ExpectSame(rows.Value(whole, 0), QVariant(12.34), "the fraction");
}

// Rows past several blocks, each block packed by column: a column alike in a
// block, small and full-range whole numbers, doubles to the bit, NULLs and
// values kept whole in some blocks only, a text whose first cell lies in a
// block packed before it came again; then rows appended after the filling.
TEST(CompactRowsTest, PackedBlocksReadBackEveryCell) {
  const QVector<FieldDef> fields = {{"same", FieldKind::Integer},  {"id", FieldKind::Int64},
                                    {"wide", FieldKind::Int64},    {"amt", FieldKind::Float},
                                    {"maybe", FieldKind::Integer}, {"name", FieldKind::String},
                                    {"day", FieldKind::Date}};
  // Gives the value of a cell from its place alone. Filling and checking both call it, so no
  // second copy of the rows is kept to compare with.
  const auto expected = [](int i, int column) -> QVariant {
    switch (column) {
      case 0:
        // The sign changes at row 2048, a block border, so the column is constant within each
        // block but not over the whole table.
        return QVariant(i < 2048 ? 5 : -5);
      case 1:
        // The values are large but differ by at most 1023 within a block.
        return QVariant(qint64(1000000 + i));
      case 2:
        // Neighbouring rows lie near opposite ends of the 64-bit range, so the distance between
        // the smallest and the largest value of a block does not fit in a signed 64-bit number.
        return QVariant(i % 3 == 0 ? std::numeric_limits<qint64>::min() + i
                                   : std::numeric_limits<qint64>::max() - i);
      case 3:
        // Row 0 and each fifth row after it hold negative zero. The rest are products such as 0.35
        // that have no exact binary form, so a rounded copy would fail the bit comparison.
        return QVariant(i % 5 == 0 ? -0.0 : (i % 1999) * 0.35);
      case 4:
        // In the second block the even rows hold byte arrays in an Integer column and the odd rows
        // are NULL, so that block has no whole number in this column.
        if (i >= 1024 && i < 2048) return i % 2 ? QVariant() : QVariant(QByteArray("kept"));
        // Outside the second block the column holds 0, 1 and 2, with a rare NULL at rows such as 7
        // and 3007.
        return i % 1000 == 7 ? QVariant() : QVariant(i % 3);
      case 5:
        // "甲" first at row 0 and again only in the third block.
        return QVariant(i == 0 || i == 2100 ? QStringLiteral("甲") : QStringLiteral("乙%1").arg(i % 9));
      default:
        // The date advances once in 700 rows, so the first block holds two dates: rows 0 to 699
        // and rows 700 to 1023.
        return QVariant(QDate(2023, 1, 1).addDays(i / 700));
    }
  };
  // 3089 rows: three full blocks and 17 rows in a fourth, which is not full when the filling ends.
  const int n = 3 * 1024 + 17;
  CompactRows rows(fields);
  const auto append = [&](int i) {
    rows.AppendRow();
    for (int c = 0; c < fields.size(); ++c) {
      const QVariant v = expected(i, c);
      // Column 5 is the text column and gets UTF-8 bytes, so its repeats go through SetText; the
      // other columns get ready values.
      if (c == 5) {
        const QByteArray utf8 = v.toString().toUtf8();
        rows.SetText(c, utf8.constData(), int(utf8.size()));
      } else {
        rows.SetValue(c, v);
      }
    }
  };
  // Reads the table from row 0 each time. The second call thus also proves that appending later
  // left the earlier rows as they were.
  const auto check = [&](int count) {
    ASSERT_EQ(rows.RowCount(), count);
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < fields.size(); ++c) {
        const QVariant want = expected(i, c);
        ExpectSame(rows.Value(i, c), want, "row " + std::to_string(i) + " column " + std::to_string(c));
        ASSERT_EQ(rows.IsNull(i, c), !want.isValid()) << i << " " << c;
      }
    }
  };
  for (int i = 0; i < n; ++i) append(i);
  rows.FinishFilling();
  check(n);
  // The 1030 new rows bring the count to 4119. They fill up the fourth block, which the first
  // FinishFilling left at 17 rows, and put 23 rows in a fifth.
  for (int i = n; i < n + 1030; ++i) append(i);  // past the block the filling ended in
  rows.FinishFilling();
  check(n + 1030);
}

// ---- a table over compact rows against the same table in full form -------------------

using Row = QVector<QVariant>;

// One column for each of eight kinds. SampleRows gives its values in this order, so a change here
// must be made there too.
const QVector<FieldDef> kFields = {{"id", FieldKind::Integer},  {"name", FieldKind::String},
                                   {"amt", FieldKind::Float},   {"day", FieldKind::Date},
                                   {"big", FieldKind::Int64},   {"ok", FieldKind::Boolean},
                                   {"at", FieldKind::DateTime}, {"pic", FieldKind::Blob}};

// The rows are chosen for the steps below: "差旅" comes twice, "b" and "B" differ only in case,
// three rows share a day, and NULLs appear in most columns. Row 3 has an empty byte array as pic,
// which is a valid value, while row 2 has a NULL there.
QVector<Row> SampleRows() {
  const QDateTime at(QDate(2024, 1, 2), QTime(9, 30));
  return {{1, "差旅", 12.34, QDate(2024, 1, 5), qint64(1) << 40, true, at, QByteArray("p1")},
          {2, "办公", QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant()},
          {3, "差旅", -0.5, QDate(2023, 12, 31), qint64(-3), true, at.addDays(1), QByteArray()},
          {4, "b", 100.0, QDate(2024, 1, 5), qint64(9), QVariant(), at, QByteArray("p4")},
          {5, "B", 0.01, QDate(2024, 2, 1), qint64(0), false, at.addSecs(-60), QVariant()},
          {6, QVariant(), 7.0, QDate(2024, 1, 5), qint64(LLONG_MAX), true, QVariant(), QByteArray("p6")}};
}

std::unique_ptr<MemTable> FullTable() {
  auto t = std::make_unique<MemTable>();
  t->SetStructure(kFields);
  // Each row is taken by value so that it can be moved into the table.
  for (Row row : SampleRows()) t->AppendLoadedRow(std::move(row));
  t->OpenLoaded();
  return t;
}

std::unique_ptr<MemTable> CompactTable() {
  auto rows = std::make_shared<CompactRows>(kFields);
  for (const Row& row : SampleRows()) {
    rows->AppendRow();
    for (int c = 0; c < row.size(); ++c) {
      // Texts go in as UTF-8 bytes, as in the value tests. A NULL name has no string type, so it
      // takes the SetValue path with an invalid variant.
      if (row[c].typeId() == QMetaType::QString) {
        const QByteArray utf8 = row[c].toString().toUtf8();
        rows->SetText(c, utf8.constData(), int(utf8.size()));
      } else {
        rows->SetValue(c, row[c]);
      }
    }
  }
  rows->FinishFilling();
  auto t = std::make_unique<MemTable>();
  t->LoadCompactRows(std::move(rows));
  t->OpenLoaded();
  return t;
}

// Everything a reader of the table can see: the view with every value and
// status, the cursor, and the change log's Delta.
void ExpectSameTables(MemTable& got, MemTable& want, const std::string& where) {
  // This check must stop the helper: the loops below use the row count of the expected table to
  // index both.
  ASSERT_EQ(got.RecordCount(), want.RecordCount()) << where;
  EXPECT_EQ(got.RecNo(), want.RecNo()) << where;
  EXPECT_EQ(got.ChangeCount(), want.ChangeCount()) << where;
  EXPECT_EQ(got.State(), want.State()) << where;
  for (int r = 0; r < want.RecordCount(); ++r) {
    EXPECT_EQ(got.RowUpdateStatus(r), want.RowUpdateStatus(r)) << where << " row " << r;
    for (int c = 0; c < want.FieldCount(); ++c)
      ExpectSame(got.Value(r, c), want.Value(r, c),
                 where + " row " + std::to_string(r) + " col " + std::to_string(c));
  }
  // These fields read the current record, so a cursor on the wrong row is caught here even when
  // the views are equal.
  for (int c = 0; c < want.FieldCount(); ++c) {
    EXPECT_EQ(got.Fields(c).AsString(), want.Fields(c).AsString()) << where << " field " << c;
    ExpectSame(got.Fields(c).Value(), want.Fields(c).Value(), where + " field " + std::to_string(c));
  }
}

// Comparing the Deltas as tables covers their order, statuses and stored values. Taking a Delta
// ends an open edit in its source.
void ExpectSameDeltas(MemTable& got, MemTable& want, const std::string& where) {
  MemTable gotDelta = got.Delta();
  MemTable wantDelta = want.Delta();
  ExpectSameTables(gotDelta, wantDelta, where + " delta");
}

struct TableCase {
  const char* name;
  std::function<void(MemTable&)> steps;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// recNo is a place in the view as it is now sorted and filtered. An invalid QVariant as value sets
// the field to NULL.
void EditRow(MemTable& t, int recNo, const char* field, const QVariant& value) {
  t.SetRecNo(recNo);
  t.Edit();
  t.FieldByName(field).SetValue(value);
  t.Post();
}

class CompactTableTest : public ::testing::TestWithParam<TableCase> {};

// The same steps run on both forms, and the full form serves as the expected result. No case has
// to spell out what its steps should leave behind.
TEST_P(CompactTableTest, BehavesLikeTheSameRowsInFullForm) {
  auto full = FullTable();
  auto compact = CompactTable();
  // Checked before the steps, so that a difference in loading is not blamed on them.
  ExpectSameTables(*compact, *full, "loaded");
  GetParam().steps(*full);
  GetParam().steps(*compact);
  ExpectSameTables(*compact, *full, "after");
  // The Deltas come after the table comparison because reading them ends an open edit, which would
  // hide a difference in State.
  ExpectSameDeltas(*compact, *full, "after");
  // Cancelling has to bring back the loaded values from the compact rows, so this checks that the
  // edits did not overwrite them.
  compact->CancelUpdates();
  full->CancelUpdates();
  ExpectSameTables(*compact, *full, "cancelled");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CompactTableTest,
    ::testing::Values(TableCase{"edit", [](MemTable& t) { EditRow(t, 2, "amt", 3.5); }},
                      TableCase{"edit_to_null_then_again",
                                [](MemTable& t) {
                                  EditRow(t, 1, "name", QVariant());
                                  // The second edit starts from a row that is already modified, so
                                  // the NULL name set before it must be kept.
                                  EditRow(t, 1, "big", QVariant(qint64(5)));
                                }},
                      TableCase{"edit_without_change", [](MemTable& t) { EditRow(t, 3, "name", "差旅"); }},
                      TableCase{"edit_then_cancel",
                                [](MemTable& t) {
                                  t.SetRecNo(4);
                                  t.Edit();
                                  t.FieldByName("amt").SetAsFloat(1.0);
                                  // The value was changed but never posted, so the row and the
                                  // change log must stay as loaded.
                                  t.Cancel();
                                }},
                      TableCase{"append_and_insert",
                                [](MemTable& t) {
                                  t.Append();
                                  t.FieldByName("id").SetAsInteger(7);
                                  t.FieldByName("name").SetAsString("新");
                                  t.Post();
                                  // The insertion is made with record 2 current, unlike the Append
                                  // above, so the place the new row takes is compared as well.
                                  t.SetRecNo(2);
                                  t.Insert();
                                  t.FieldByName("id").SetAsInteger(8);
                                  t.Post();
                                }},
                      TableCase{"delete_loaded_modified_and_inserted",
                                [](MemTable& t) {
                                  t.SetRecNo(1);
                                  t.Delete();
                                  // With id 1 gone, record 2 is id 3. It is modified and then
                                  // deleted, so the log should hold it as deleted with its loaded
                                  // values.
                                  EditRow(t, 2, "amt", 9.0);
                                  t.Delete();
                                  t.Append();
                                  t.FieldByName("id").SetAsInteger(9);
                                  t.Post();
                                  // Deletes the row just appended, which cancels out. Only the
                                  // deletions of ids 1 and 3 remain in the log.
                                  t.Delete();
                                }},
                      TableCase{"merge_change_log",
                                [](MemTable& t) {
                                  EditRow(t, 5, "day", QDate(2025, 1, 1));
                                  t.SetRecNo(6);
                                  t.Delete();
                                  // The log is empty after this, so the later CancelUpdates has
                                  // nothing to undo and the merged rows are compared again.
                                  t.MergeChangeLog();
                                }},
                      TableCase{"sort_by_text_date_and_amount",
                                [](MemTable& t) { t.SetIndexFieldNames("name:N;day:D;amt"); }},
                      TableCase{"sort_then_edit_moves_the_row",
                                [](MemTable& t) {
                                  t.SetIndexFieldNames("amt:D");
                                  // Record 6 is the last place of the sorted view, not the row of
                                  // id 6: its amount 7.0 is neither the largest nor the smallest.
                                  // The new amount is the largest in the table, so the row has to
                                  // move.
                                  EditRow(t, 6, "amt", 1000.0);
                                }},
                      TableCase{"filter_text",
                                [](MemTable& t) {
                                  // Ids 1, 4 and 6 pass through the first half. Id 5 has an amount
                                  // of 0.01 and gets in only because its name is "B".
                                  t.SetFilterText("amt > 1 and not (day is null) or upper(name) = 'B'");
                                  t.SetFiltered(true);
                                }},
                      TableCase{"filter_function",
                                [](MemTable& t) {
                                  // The function reads cells through a RowView. Ids 1 and 3
                                  // satisfy both conditions, id 6 is true but has no "at", and id
                                  // 4 tests how a NULL Boolean reads.
                                  t.SetFilter([](const RowView& row) {
                                    return row.AsBoolean("ok") && !row.IsNull("at");
                                  });
                                  t.SetFiltered(true);
                                }},
                      TableCase{"show_deleted_rows",
                                [](MemTable& t) {
                                  t.SetRecNo(3);
                                  t.Delete();
                                  // The view now depends on the row status, so the deleted row of
                                  // id 3 is compared cell by cell, not only through the Delta.
                                  t.SetFilterChanges(kChangedRows);
                                }},
                      TableCase{"locate", [](MemTable& t) { ASSERT_TRUE(t.Locate("name", "b", true)); }},
                      TableCase{"assign_copy",
                                [](MemTable& t) {
                                  // The copy lives only during this step, so what the table takes
                                  // back from it must stay valid after the copy is gone.
                                  MemTable copy;
                                  copy.AssignData(t);
                                  EditRow(copy, 1, "name", "copy only");
                                  t.AssignData(copy);
                                }},
                      TableCase{"copy_data_set_appended",
                                [](MemTable& t) {
                                  // The source is a separate copy because the table itself grows
                                  // while the rows are appended.
                                  MemTable copy;
                                  copy.AssignData(t);
                                  t.CopyDataSet(copy, coRestart | coAppend);
                                }},
                      TableCase{"take_data",
                                [](MemTable& t) {
                                  MemTable other;
                                  // The rows leave this table, are edited in the other one and
                                  // come back. A table whose data was taken must therefore be able
                                  // to receive data again.
                                  other.TakeData(std::move(t));
                                  EditRow(other, 2, "ok", true);
                                  t.TakeData(std::move(other));
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The model over compact rows shows and edits what the model over full rows
// does, checked by the model tester through edits, sorting and filtering.
TEST(CompactRowsModelTest, ShowsAndEditsLikeTheModelOverFullRows) {
  QStringList warnings;
  // The message handler is a plain function pointer, so the lambda cannot capture the list. It
  // reaches it through this static pointer, which needs no capture.
  static QStringList* sink = nullptr;
  sink = &warnings;
  // Installed before the model tester is made, since the tester already checks the model when it
  // is constructed. The old handler is kept to be put back at the end.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg) *sink << message;
      });
  auto full = FullTable();
  auto compact = CompactTable();
  MemTableModel fullModel(full.get());
  MemTableModel compactModel(compact.get());
  // In Warning mode the tester reports a broken model rule as a Qt message instead of ending the
  // program. The handler above collects these, and the last check expects none.
  QAbstractItemModelTester tester(&compactModel, QAbstractItemModelTester::FailureReportingMode::Warning);
  fullModel.SetEditable(true);
  compactModel.SetEditable(true);
  // Compares what the models show and what they offer for editing, cell by cell. A failed ASSERT
  // leaves only this lambda, so the old message handler is still restored.
  const auto expectSameModels = [&](const char* where) {
    ASSERT_EQ(compactModel.rowCount(), fullModel.rowCount()) << where;
    ASSERT_EQ(compactModel.columnCount(), fullModel.columnCount()) << where;
    for (int r = 0; r < fullModel.rowCount(); ++r) {
      for (int c = 0; c < fullModel.columnCount(); ++c) {
        EXPECT_EQ(compactModel.index(r, c).data(), fullModel.index(r, c).data())
            << where << " " << r << "," << c;
        EXPECT_EQ(compactModel.index(r, c).data(Qt::EditRole), fullModel.index(r, c).data(Qt::EditRole))
            << where << " " << r << "," << c;
      }
    }
  };
  expectSameModels("loaded");
  for (MemTableModel* model : {&fullModel, &compactModel}) {
    // The amount is given as text, as an editor would, and replaces a NULL. Both models must
    // accept it and show the same number afterwards.
    EXPECT_TRUE(model->setData(model->index(1, 2), QStringLiteral("88.5"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(3, 1), QStringLiteral("改"), Qt::EditRole));
  }
  expectSameModels("edited");
  // Sorting and filtering go through the tables, not the models. Each model has to notice the
  // change by itself, and the tester watches how it announces it.
  full->SetIndexFieldNames("amt:D");
  compact->SetIndexFieldNames("amt:D");
  expectSameModels("sorted");
  full->SetFilterText("name <> '差旅'");
  compact->SetFilterText("name <> '差旅'");
  // The filter text alone does not switch filtering on. From here the two rows named "差旅" have to
  // leave both models.
  full->SetFiltered(true);
  compact->SetFiltered(true);
  expectSameModels("filtered");
  // The static pointer refers to a local list, so the handler must be taken out before the test
  // returns; a later message would otherwise write to a list that is gone.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

}  // namespace
