/*
 * Fills keyed SQLite files with fixed, repeatable content, so a test that damages a page or takes
 * back a save starts from the same rows each run. ShapeFor turns a page size and a Shape into row
 * counts, which MakeBook puts into one long SQL script and hands to CreateKeyedFile.
 * MakeOtherFormsBook does the same with fixed counts. The two save scripts rely on the ids and
 * keys their own book holds, so each belongs on a copy of that book. The header's extern
 * declarations give these const strings external linkage.
 */
#include "OnePassBooks.h"

#include "DbFixture.h"

namespace dbtest {
namespace {

// Row counts for MakeBook. ShapeFor fills it by position, so a change in the order of the fields
// silently swaps counts.
struct BookShape {
  // MakeBook adds six more bills with fixed ids, the smallest and largest 64-bit rowids among
  // them.
  int bills;
  int lines;
  int keys;
  // Counted before MakeBook deletes the ids divisible by three: 12 leaves 8.
  int docs;
};

BookShape ShapeFor(int pageSize, Shape shape) {
  // A line takes 3/8 of a page, two to a leaf, and its rowid nine bytes: an
  // interior page of the table leads to some 65 leaves at 1 KiB, 270 at 4 KiB.
  switch (shape) {
    // The line count follows the page size so that one interior page can't lead to the leaves: 228
    // lines at 1 KiB fill some 114 leaves, more than 65, and 612 at 4 KiB some 306, more than 270.
    case Shape::Deep:
      return {600, pageSize / 8 + 100, pageSize == 1024 ? 400 : 1500, 12};
    // At 1 KiB, 200 lines fill about 100 leaves, enough for a third level while the book stays
    // small enough to try page by page.
    case Shape::Census:
      return {150, 200, 60, 6};
    case Shape::Small:
      break;
  }
  // 60 lines need about 30 leaves, which one interior page can hold.
  return {160, 60, 120, 6};
}

// The first rowid of a line: rowids of nine bytes.
constexpr qint64 kLineRowids = Q_INT64_C(1) << 56;

}  // namespace

void MakeBook(const QString& path, int pageSize, Shape shape) {
  const BookShape s = ShapeFor(pageSize, shape);
  // 384 bytes at 1 KiB, 1536 at 4 KiB. Hex doubles the length of the zeroblob, so the script cuts
  // the text back to this size with substr.
  const int body = pageSize * 3 / 8;
  // Each arg call fills the lowest placeholder left, so the calls must keep the order %1 to %10,
  // and SQL's modulo needs a blank after its sign or it would be taken for a placeholder. Memo
  // texts of 3/10 of a page fit a table leaf but overflow in ix_memo_body, as an index entry may
  // keep only about a quarter of a page. The deletes come last because later inserts would use up
  // the pages they free.
  CreateKeyedFile(
      path, kPassword,
      QStringLiteral(
          "CREATE TABLE bill(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, code TEXT COLLATE NOCASE,"
          " amt REAL, memo BLOB, ref TEXT, n);"
          "CREATE INDEX ix_bill_code ON bill(code);"
          "CREATE INDEX ix_bill_kind_amt ON bill(kind, amt DESC);"
          "CREATE UNIQUE INDEX ix_bill_ref ON bill(ref);"
          "CREATE INDEX ix_bill_n_memo ON bill(n DESC, memo);"
          "CREATE TABLE line(id INTEGER PRIMARY KEY, bill INTEGER, body TEXT);"
          "CREATE INDEX ix_line_bill ON line(bill);"
          "CREATE TABLE keyed(k TEXT PRIMARY KEY COLLATE NOCASE, v);"
          "CREATE TABLE doc(id INTEGER PRIMARY KEY, name TEXT UNIQUE, data BLOB);"
          "CREATE TABLE memo(id INTEGER PRIMARY KEY, body TEXT);"
          "CREATE INDEX ix_memo_body ON memo(body);"
          "BEGIN;"
          "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<%1) "
          "INSERT INTO bill SELECT x, x % 3,"
          " CASE x % 2 WHEN 0 THEN 'sr-' ELSE 'SR-' END || (x % 50),"
          " CASE WHEN x % 4 = 0 THEN x ELSE x * 0.25 END,"
          " CASE x % 4 WHEN 0 THEN NULL WHEN 1 THEN x'00ff' WHEN 2 THEN CAST(x AS TEXT)"
          " ELSE zeroblob(x % 5) END,"
          " CASE WHEN x % 3 = 0 THEN 'R' || x END,"
          " CASE x % 5 WHEN 0 THEN x WHEN 1 THEN (x - 1) * 1.0 WHEN 2 THEN 'n' || x"
          " WHEN 3 THEN CAST('b' || x AS BLOB) END FROM i;"
          // Rowids at both ends and around zero; text the operator writes
          // (NOCASE folds ASCII letters only), empty and with trailing blanks.
          "INSERT INTO bill(id, kind, code, amt, n) VALUES"
          " (-9223372036854775808, 1, '收入单', -0.5, -9223372036854775808),"
          " (-1, 2, '收入单 ', 0.0, 9223372036854775807), (0, 0, '', -0.0, 9.2e18),"
          " (9223372036854775807, 1, 'É', 1e308, -1e-300), (-2, 1, 'é', 2, 2.0), (-3, 1, '_a', 2.0, 2);"
          "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<%2) "
          "INSERT INTO line SELECT %9 + x, x % 97,"
          " substr(replace(hex(zeroblob(%3)), '0', char(65 + x % 26)), 1, %3) FROM i;"
          "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<%4) "
          "INSERT INTO keyed SELECT CASE x % 2 WHEN 0 THEN 'key-' ELSE 'KEY-' END"
          " || substr('000000' || ((x * 7919) % 1000003), -7)"
          " || replace(hex(zeroblob(70)), '00', 'ab'), x FROM i;"
          "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<%5) "
          "INSERT INTO doc SELECT x, 'doc ' || x,"
          " CAST(replace(hex(zeroblob(%6 + 300 * x)), '0', char(97 + x)) AS BLOB) FROM i;"
          "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<24) "
          "INSERT INTO memo SELECT x, substr(replace(hex(zeroblob(%10)), '00', char(65 + x % 26) || x), 1, "
          "%10)"
          " FROM i;"
          "COMMIT;"
          "DELETE FROM line WHERE id - %9 BETWEEN %7 AND %8;"
          "DELETE FROM doc WHERE id % 3 = 0;")
          .arg(s.bills)
          .arg(s.lines)
          .arg(body)
          .arg(s.keys)
          .arg(s.docs)
          .arg(pageSize * 2)
          .arg(s.lines / 5)
          .arg(s.lines / 3)
          .arg(kLineRowids)
          .arg(pageSize * 3 / 10),
      pageSize);
}

// New bills get ids 5001 to 5030, clear of MakeBook's, and refs starting with N or Z can't meet
// its R refs in the unique index. Order matters: bill 5005 is inserted, gets its code changed,
// then is deleted as a multiple of 11. Doc 2 is rewritten because MakeBook's delete spares it.
const QString kLaterSaves = QStringLiteral(
    "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<30) "
    "INSERT INTO bill SELECT 5000 + x, x % 3, 'NEW-' || x, x * 1.5, NULL, 'N' || x, x FROM i;"
    "UPDATE bill SET code = code || 'x' WHERE id % 7 = 0;"
    "UPDATE line SET body = lower(body) WHERE id % 5 = 0;"
    "DELETE FROM bill WHERE id % 11 = 0;"
    "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<40) "
    "INSERT INTO keyed SELECT 'later-' || printf('%04d', x) || hex(zeroblob(60)), x FROM i;"
    "DELETE FROM keyed WHERE v % 9 = 0;"
    "UPDATE doc SET data = CAST(hex(zeroblob(length(data) + 500)) AS BLOB) WHERE id = 2;"
    "UPDATE bill SET amt = amt + 1 WHERE kind = 1;"
    "UPDATE bill SET ref = 'Z' || id WHERE id % 13 = 1 AND ref IS NULL;"
    "DELETE FROM line WHERE id % 4 = 0;"
    "UPDATE memo SET body = lower(body) WHERE id % 3 = 0;");

// Column c is added after the 200 rows of grown are stored, so those rows lack it and read 7 from
// the definition, while ix_grown_c, built afterwards, holds that 7. Adding the column before the
// insert would lose this case.
void MakeOtherFormsBook(const QString& path, int pageSize) {
  CreateKeyedFile(path, kPassword,
                  QStringLiteral("CREATE TABLE wr(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;"
                                 "CREATE INDEX ix_wr_v ON wr(v);"
                                 "CREATE TABLE p(id INTEGER PRIMARY KEY, a INTEGER, b TEXT);"
                                 "CREATE INDEX ix_p_part ON p(a) WHERE a > 50;"
                                 "CREATE INDEX ix_p_expr ON p(lower(b));"
                                 "CREATE TABLE grown(id INTEGER PRIMARY KEY, a);"
                                 "BEGIN;"
                                 "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<200) "
                                 "INSERT INTO wr SELECT 'k' || x || hex(zeroblob(20)), x % 17 FROM i;"
                                 "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<200) "
                                 "INSERT INTO p SELECT x, x % 100, 'Name ' || x FROM i;"
                                 "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<200) "
                                 "INSERT INTO grown SELECT x, x FROM i;"
                                 "COMMIT;"
                                 "ALTER TABLE grown ADD COLUMN c DEFAULT 7;"
                                 "CREATE INDEX ix_grown_c ON grown(c, a);"),
                  pageSize);
}

// Moves rows across the edges of these indexes: p's row 12 goes from a = 12 to 52 and so enters
// ix_p_part, while upper(b) changes row 7 but not its lower(b) key. Setting c = 8 stores the
// column in rows that lacked it. Of the two rows added to grown, 1001 is deleted again as a
// multiple of 11, and 1000 stays.
const QString kOtherFormsSaves = QStringLiteral(
    "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<20) "
    "INSERT INTO wr SELECT 'later' || x, x FROM i;"
    "UPDATE wr SET v = v + 1 WHERE v % 3 = 0;"
    "UPDATE p SET a = a + 40 WHERE id % 6 = 0;"
    "UPDATE p SET b = upper(b) WHERE id % 7 = 0;"
    "DELETE FROM p WHERE id % 9 = 0;"
    "UPDATE grown SET c = 8 WHERE id % 5 = 0;"
    "INSERT INTO grown(id, a) VALUES(1000, 1), (1001, 2);"
    "DELETE FROM grown WHERE id % 11 = 0;");

}  // namespace dbtest
