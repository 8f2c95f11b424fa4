#include "data/PlannerStatistics.h"

#include <QByteArray>
#include <set>
#include <tuple>
#include <vector>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"

namespace data {
namespace {

using StatKey = std::tuple<QString, QString, QString>;

StatKey Key(const char* table, const char* index, const char* stat) {
  return {QString::fromUtf8(table), index ? QString::fromUtf8(index) : QString(), QString::fromUtf8(stat)};
}

std::set<StatKey> WantedRows() {
  std::set<StatKey> rows;
  for (const PlannerStatRow& r : PlannerStatistics::Rows()) rows.insert(Key(r.table, r.index, r.stat));
  return rows;
}

bool HasObject(sqlite3* db, const char* type, const char* name) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "select 1 from sqlite_master where type=?1 and name=?2", -1, &stmt, nullptr) !=
      SQLITE_OK)
    plat::db::ThrowEngineError(db, sqlite3_errcode(db), QStringLiteral("sqlite_master"));
  sqlite3_bind_text(stmt, 1, type, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name, -1, SQLITE_STATIC);
  const bool found = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return found;
}

// The columns of an index in their order (the rows come in key order); empty when there is no such index.
std::vector<QByteArray> IndexColumns(sqlite3* db, const char* index) {
  std::vector<QByteArray> columns;
  if (!HasObject(db, "index", index)) return columns;
  sqlite3_stmt* stmt = nullptr;
  const QByteArray sql = QByteArray("PRAGMA index_info(") + index + ")";
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
    plat::db::ThrowEngineError(db, sqlite3_errcode(db), QString::fromUtf8(index));
  while (sqlite3_step(stmt) == SQLITE_ROW)
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
  sqlite3_finalize(stmt);
  return columns;
}

bool AsWanted(sqlite3* db, const AddedIndex& index) {
  const std::vector<QByteArray> held = IndexColumns(db, index.name);
  if (held.size() != index.columns.size()) return false;
  for (size_t i = 0; i < held.size(); ++i) {
    if (held[i] != index.columns[i]) return false;
  }
  return true;
}

// Creates the index as wanted, in place of one of the same name on other columns.
void MakeAsWanted(sqlite3* db, const AddedIndex& index) {
  if (AsWanted(db, index)) return;
  plat::db::ExecDirect(db, (QByteArray("drop index if exists ") + index.name).constData());
  plat::db::ExecDirect(db, PlannerStatistics::CreateIndexSql(index, "main").constData());
}

// A book found damaged (or replaced under the program) is written no more;
// the commit would be refused anyway, so nothing is tried or logged.
bool BookTakesNoWrites() { return !plat::db::WritesRefused(DataFilePath()).isEmpty(); }

}  // namespace

// Account balances sum every valid bill per account: read from the first
// index alone, in account order. A bill search matches the codes and numbers
// of every invoice once: read from the second, a fraction of the table. The
// statements of a period (by category, by account, by month) read the valid
// bills of the period from the last two alone, in date order, without
// touching the bills themselves; the first release had them on
// (billstate, date) only, and a file of that release gets them widened.
const std::vector<AddedIndex>& PlannerStatistics::AddedIndexes() {
  static const std::vector<AddedIndex> indexes = {
      {"ix_ss_sale_state_account", "ss_sale", {"billstate", "jszh_name", "billtype", "t_amt"}},
      {"ix_ss_invoicebill_search", "ss_invoicebill", {"billcode", "fplb_no"}},
      {"ix_ss_sale_state_act",
       "ss_sale",
       {"billstate", "actdate", "billtype", "t_amt", "jsfs_name", "jszh_name"}},
      {"ix_ss_sale_state_bill",
       "ss_sale",
       {"billstate", "billdate", "billtype", "t_amt", "jsfs_name", "jszh_name"}},
  };
  return indexes;
}

QByteArray PlannerStatistics::CreateIndexSql(const AddedIndex& index, const char* schema) {
  // The text sqlite_master keeps is the part from the index's name on, so a
  // file upgraded in place and one rewritten carry the same text.
  QByteArray create = QByteArray("create index ") + schema + "." + index.name + " on " + index.table + "(";
  for (size_t i = 0; i < index.columns.size(); ++i) create += (i ? ", " : "") + QByteArray(index.columns[i]);
  return create + ")";
}

const std::vector<PlannerStatRow>& PlannerStatistics::Rows() {
  // Measured with ANALYZE on a generated book of that size (the log and the
  // account index estimated alike).
  static const std::vector<PlannerStatRow> rows = {
      {"ss_sale", "ix_ss_sale_type_act", "1000000 500000 343"},
      {"ss_sale", "ix_ss_sale_type_bill", "1000000 500000 343"},
      {"ss_sale", "ix_ss_sale_state_act", "1000000 500000 343 171 2 1 1 noskipscan"},
      {"ss_sale", "ix_ss_sale_state_bill", "1000000 500000 343 171 2 1 1 noskipscan"},
      {"ss_sale", "ix_ss_sale_company", "1000000 100 1"},
      {"ss_sale", "ix_ss_sale_invoice", "1000000 25"},
      {"ss_sale", "ix_ss_sale_code", "1000000 1"},
      {"ss_sale", "ix_ss_sale_type_code", "1000000 500000 1"},
      {"ss_sale", "ix_ss_sale_state_account", "1000000 500000 50000 25000 20"},
      {"ss_invoicebill", "ix_ss_invoicebill_type_act", "200000 100000 69"},
      {"ss_invoicebill", "ix_ss_invoicebill_type_bill", "200000 100000 69"},
      {"ss_invoicebill", "ix_ss_invoicebill_state_act", "200000 100000 69"},
      {"ss_invoicebill", "ix_ss_invoicebill_state_bill", "200000 100000 69"},
      {"ss_invoicebill", "ix_ss_invoicebill_link", "200000 20 10 8"},
      {"ss_invoicebill", "ix_ss_invoicebill_code", "200000 1"},
      {"ss_invoicebill", "ix_ss_invoicebill_search", "200000 1 1"},
      {"aa_company", "ix_aa_company_name", "10000 1"},
      {"aa_company", "ix_aa_company_code", "10000 1"},
      {"xt_log", "ix_xt_log_doc", "1000000 3 2"},
      {"xt_log", "ix_xt_log_date", "1000000 2"},
  };
  return rows;
}

bool PlannerStatistics::Current(sqlite3* db) {
  for (const AddedIndex& index : AddedIndexes()) {
    if (!AsWanted(db, index)) return false;
  }
  if (!HasObject(db, "table", "sqlite_stat1")) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "select tbl,idx,stat from sqlite_stat1", -1, &stmt, nullptr) != SQLITE_OK)
    plat::db::ThrowEngineError(db, sqlite3_errcode(db), QStringLiteral("sqlite_stat1"));
  std::set<StatKey> held;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    held.insert(
        {plat::db::ColumnText(stmt, 0), plat::db::ColumnText(stmt, 1), plat::db::ColumnText(stmt, 2)});
  sqlite3_finalize(stmt);
  return held == WantedRows();
}

void PlannerStatistics::Write(sqlite3* db) {
  plat::db::ExecDirect(db, "BEGIN IMMEDIATE");
  try {
    for (const AddedIndex& index : AddedIndexes()) MakeAsWanted(db, index);
    WriteRows(db, "main");
    // Loads the rows just written into this handle's planner.
    plat::db::ExecDirect(db, "ANALYZE sqlite_master");
    plat::db::ExecDirect(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void PlannerStatistics::WriteRows(sqlite3* db, const char* schema) {
  // Creates sqlite_stat1 when the file has none; measures nothing else.
  plat::db::ExecDirect(db, (QByteArray("ANALYZE ") + schema + ".sqlite_master").constData());
  plat::db::ExecDirect(db, (QByteArray("DELETE FROM ") + schema + ".sqlite_stat1").constData());
  sqlite3_stmt* insert = nullptr;
  const QByteArray sql = QByteArray("insert into ") + schema + ".sqlite_stat1(tbl,idx,stat) values(?1,?2,?3)";
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
    plat::db::ThrowEngineError(db, sqlite3_errcode(db), QStringLiteral("sqlite_stat1"));
  for (const PlannerStatRow& row : Rows()) {
    sqlite3_bind_text(insert, 1, row.table, -1, SQLITE_STATIC);
    if (row.index) {
      sqlite3_bind_text(insert, 2, row.index, -1, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(insert, 2);
    }
    sqlite3_bind_text(insert, 3, row.stat, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc != SQLITE_DONE) {
      sqlite3_finalize(insert);
      plat::db::ThrowEngineError(db, rc, QStringLiteral("sqlite_stat1"));
    }
  }
  sqlite3_finalize(insert);
}

bool PlannerStatistics::Ensure() {
  if (BookTakesNoWrites()) return false;
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    if (!Current(connection.Handle())) Write(connection.Handle());
    return true;
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("U_10003"), core::ExceptionText(e), -1, -1);
    return false;
  }
}

}  // namespace data
