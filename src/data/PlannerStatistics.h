#pragma once
// The statistics the query planner reads from sqlite_stat1, fixed to describe
// a large book (a million bills over four years, 200,000 invoices, 10,000
// counterparties, a log row per bill) whatever the file holds now. Plans made
// for a large book stay good on a small one, whereas statistics measured on a
// nearly empty file would mislead the planner once the book grows; and no
// ANALYZE has to read the whole file. Every data file carries the same rows:
// they travel with compaction and backups, and the start-up check writes
// them into a file that lacks them (a factory copy, an older file, a restored
// backup), together with the indexes added since the first release.
#include <QByteArray>
#include <QString>
#include <vector>

struct sqlite3;

namespace data {

struct PlannerStatRow {
  const char* table;
  const char* index;  // nullptr: the table's own row count
  const char* stat;
};

// An index added since the first release, or widened since.
struct AddedIndex {
  const char* name;
  const char* table;
  std::vector<const char*> columns;
};

class PlannerStatistics {
 public:
  // The rows, as sqlite_stat1 holds them.
  static const std::vector<PlannerStatRow>& Rows();
  // The indexes added or widened since the first release, as they must be.
  static const std::vector<AddedIndex>& AddedIndexes();
  // "create index <schema>.<name> on <table>(<columns>)".
  static QByteArray CreateIndexSql(const AddedIndex& index, const char* schema);
  // Replaces whatever <schema>.sqlite_stat1 holds by Rows(), creating the
  // table when the file has none; inside the caller's transaction.
  static void WriteRows(sqlite3* db, const char* schema);
  // True when the file open on `db` carries exactly Rows() and every index
  // added since the first release.
  static bool Current(sqlite3* db);
  // Creates the missing indexes and writes Rows() in place of whatever
  // sqlite_stat1 held, in one transaction; the handle plans with them at
  // once, other handles from their next open. Raises DbError on failure
  // (then nothing changed).
  static void Write(sqlite3* db);
  // On a connection of the data file's pool definition (core::DbPoolName):
  // Write when not Current. False when the file was left as it was because
  // it could not be written (read-only, locked): a failure is logged
  // ("U_10003") and never stops a start. A book that failed a check
  // (plat::db::WritesRefused) is not touched.
  static bool Ensure();
};

}  // namespace data
