// What a cashier waits for in a book of a million bills over four years
// (BenchMillionBook.h), each project run interleaved with the same statements
// stepped bare on one handle, the rows kept in plain vectors:
//  - the bill query's 模糊查询 with hits (one bill in twenty): the first page
//    alone and the count that follows it; a search without hits (page and
//    count); the 全部 first page and its count;
//  - the statistics of the year 2023: by account (with the balances), by
//    category, the monthly sums, by business item, staff (handler),
//    department and counterparty, and the bookkeeping summary; their
//    baseline is the best bare form of the same figures: the bills stepped
//    bare and summed into a hash map while they are read, and the members
//    the sums are joined to stepped into vectors;
//  - the bill and invoice ledgers of 2023 as their windows read them (the
//    fields of the factory layout's shown columns) and with every column
//    ("_all"), with the growth of the resident memory while the ledger is
//    held (counter rss_mb), and the first screen of each (100 rows by date);
//  - 300 bills saved one transaction each into a copy of the book with the
//    account index, against a copy without it (its cost on a save);
//  - the first screens (the 全部 first page and its count) while the check
//    of every page that follows the login runs, against no check running
//    (for a freshly started program, run each side in a process of its own:
//    --benchmark_filter=first_screens_during_page_check/project, then /bare);
//  - that check alone, against PRAGMA integrity_check with a large cache.
// The book carries the planner statistics and indexes the program writes at
// its start; with BENCH_BOOK_AS_GENERATED=1 in the environment it is used as
// generated (for a copy kept without them, to compare).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "BareRows.h"
#include "BenchBareChecks.h"
#include "BenchInterleaved.h"
#include "BenchMillionBook.h"
#include "BenchReports.h"
#include "BenchResidentMemory.h"
#include "bills/DocumentPageQuery.h"
#include "bills/QueryConditions.h"
#include "book/BookCheck.h"
#include "core/Globals.h"
#include "data/PlannerStatistics.h"
#include "platform/db/ConnectionPool.h"
#include "platform/os/ThreadPriority.h"
#include "statements/CategoryStatement.h"
#include "statements/DimensionStatement.h"
#include "statements/LedgerStatement.h"
#include "statements/MonthStatement.h"
#include "statements/SummaryStatement.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LayoutColumns.h"

namespace {

const QString kDef = QStringLiteral("bench_million");
const QString kGridDef = QStringLiteral("bench_million_grid");

// BENCH_BOOK_BILLS asks for a book of another size (bills-<n>.mdb, filled
// alike); BENCH_BOOK_NAME names another file of the folder (a copy).
int BookBills() {
  const char* bills = std::getenv("BENCH_BOOK_BILLS");
  return bills && std::atoi(bills) > 0 ? std::atoi(bills) : kMillionBills;
}

QString BookName() {
  const char* name = std::getenv("BENCH_BOOK_NAME");
  return name && *name ? QString::fromLocal8Bit(name) : BookFileName(BookBills());
}

struct Book {
  QTemporaryDir appDir;
  QString path = MillionBookDir() + QStringLiteral("/") + BookName();
  QByteArray password = BenchFactoryPassword();
  sqlite3* bare = nullptr;

  Book() {
    EnsureBenchDataFile(path, BenchFactoryDataFile(), password, [](sqlite3* db) {
      WithIndexesDropped(db, "ss_sale", [db] { FillMillionBook(db, BookBills()); });
    });
    plat::db::ConnectionPool::instance().AddDefinition(kDef, path, password, false);
    core::AppBaseDir = appDir.path();
    core::DbPoolName = kDef;
    const char* asGenerated = std::getenv("BENCH_BOOK_AS_GENERATED");
    if (!(asGenerated && *asGenerated == '1') && !data::PlannerStatistics::Ensure())
      throw std::runtime_error("planner statistics not written");
    plat::db::ConnectionPool::instance().AddDefinition(
        kGridDef, QStringLiteral(BENCH_FACTORY_DIR "/TP_gridcfg" BENCH_VERSION ".mdb"), password, true);
    core::GridCfgPoolName = kGridDef;
    core::CurrentStaffName = QStringLiteral("管理员");
    core::ListPageSize = 30;
    plat::Clock::SetFixed(QDateTime(kMillionToday, QTime(10, 0)));
    bare = plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly);
  }
};

Book& TheBook() {
  static Book book;
  return book;
}

bills::DocumentListSql BillSql() {
  return {core::SaleListFrom, core::SaleListFields, QStringLiteral("ss_sale"), QStringLiteral("saleid")};
}

QString Search(const QString& text) {
  return bills::ListCondition(bills::BillSearchCondition(0, text), bills::kTreeRoot,
                              QStringLiteral("a.actdate"), 0, kMillionToday);
}

// The statement stepped bare, its rows kept; answers the number of rows.
int StepBare(const QString& sql) {
  sqlite3* db = TheBook().bare;
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  const int rows = int(StepIntoVectors(stmt).size());
  sqlite3_finalize(stmt);
  return rows;
}

void RunBare(benchmark::State& state, const std::function<QStringList()>& statements) {
  TheBook();
  for (auto _ : state) {
    for (const QString& sql : statements()) {
      if (!sql.isEmpty()) benchmark::DoNotOptimize(StepBare(sql));
    }
  }
}

// ---- the bill query ----------------------------------------------------------------------------

void FirstPage(benchmark::State& state, const QString& condition) {
  TheBook();
  for (auto _ : state) {
    plat::db::MemTable page;
    const core::QueryCounts counts = bills::LoadDocumentPage(&page, BillSql(), condition, true, 1, false);
    if (!counts.loaded) state.SkipWithError(counts.error.toStdString().c_str());
    state.counters["rows"] = page.RecordCount();
  }
}

void Count(benchmark::State& state, const QString& condition) {
  TheBook();
  for (auto _ : state) {
    const core::QueryCounts counts = bills::CountDocuments(BillSql(), condition);
    if (!counts.loaded) state.SkipWithError(counts.error.toStdString().c_str());
    state.counters["count"] = counts.rowCount;
  }
}

void PageAndCount(benchmark::State& state, const QString& condition) {
  TheBook();
  for (auto _ : state) {
    plat::db::MemTable page;
    core::QueryCounts counts = bills::LoadDocumentPage(&page, BillSql(), condition, true, 1, false);
    if (counts.rowCount < 0) counts = bills::CountDocuments(BillSql(), condition);
    if (!counts.loaded) state.SkipWithError(counts.error.toStdString().c_str());
    state.counters["count"] = counts.rowCount;
  }
}

bills::DocumentPageStatements PageSql(const QString& condition) {
  return bills::DocumentPageSql(BillSql(), condition, true, 1, 30);
}

// ---- statistics and ledgers --------------------------------------------------------------------

const reports::PeriodFilter kYear{true, 1, {QDate(2023, 1, 1), QDate(2023, 12, 31)}};

// The fields of the shown columns of a grid's factory layout.
QStringList LayoutFields(const char* grid) {
  plat::db::MemTable layout;
  ui::LoadGridLayout(QString::fromUtf8(grid), &layout);
  QStringList fields;
  for (const ui::LayoutRow& row : ui::ReadLayoutRows(layout)) fields << row.field;
  if (fields.isEmpty()) throw std::runtime_error("no layout");
  return fields;
}

// The statistics by one dimension, and the members each joins its sums to.
const std::map<std::string, std::pair<reports::Dimension, const char*>> kDimensions = {
    {"account", {reports::Dimension::Account, "select name,qc_amt,useflag from aa_chargeaccount"}},
    {"item", {reports::Dimension::BusinessItem, "select name,useflag from aa_chargeitem"}},
    {"staff",
     {reports::Dimension::Staff, "select tablecode,name,department_name,jbr_flag,useflag from aa_staff"}},
    {"department", {reports::Dimension::Department, "select name,useflag from aa_department"}},
    {"counterparty",
     {reports::Dimension::Counterparty,
      "select a.companyid,a.name,a.useflag,d.name from aa_company a left join aa_companytype d on "
      "a.companytypeid=d.companytypeid"}},
};

QByteArray Members(const std::string& name) {
  if (const auto it = kDimensions.find(name); it != kDimensions.end()) return it->second.second;
  if (name == "category") return "select name,typeflag,useflag from aa_chargetype";
  if (name == "summary") return kDimensions.at("counterparty").second;
  return {};
}

reports::ReportStatement Statement(const std::string& name) {
  if (const auto it = kDimensions.find(name); it != kDimensions.end()) {
    reports::DimensionFilter f;
    f.period = kYear;
    return reports::DimensionStatement(it->second.first, f);
  }
  if (name == "summary") {
    reports::SummaryFilter f;
    f.period = kYear;
    return reports::SummaryStatement(f);
  }
  if (name == "category") {
    reports::CategoryFilter f;
    f.period = kYear;
    return reports::CategoryStatement(f);
  }
  if (name == "month") {
    reports::MonthFilter f;
    f.year = 2023;
    return reports::MonthStatement(f);
  }
  // The ledgers read the fields of the columns their window shows (the
  // factory layout), as the window runs them; "_all" reads every column;
  // "_first" the first screen the window shows before the rest.
  reports::LedgerFilter f;
  f.period = kYear;
  const bool invoices = name.rfind("invoice_ledger", 0) == 0;
  if (name.size() > 6 && name.substr(name.size() - 6) == "_first")
    return reports::LedgerFirstRows(invoices, f, 100, LayoutFields(invoices ? "发票明细账" : "收支明细账"));
  const bool all = name.size() > 4 && name.substr(name.size() - 4) == "_all";
  const QStringList fields = all ? QStringList() : LayoutFields(invoices ? "发票明细账" : "收支明细账");
  return invoices ? reports::InvoiceLedgerStatement(f, fields) : reports::BillLedgerStatement(f, fields);
}

void Report(benchmark::State& state, const std::string& name) {
  TheBook();
  const reports::ReportStatement statement = Statement(name);
  for (auto _ : state) {
    const double before = ResidentMegabytes(true);
    plat::db::MemTable table;
    const core::QueryCounts counts = reports::RunReportStatement(statement, &table);
    if (!counts.loaded) state.SkipWithError(counts.error.left(200).toStdString().c_str());
    state.counters["rows"] = counts.rowCount;
    state.counters["rss_mb"] = ResidentMegabytes() - before;
  }
}

void BareReport(benchmark::State& state, const std::string& name) {
  TheBook();
  const reports::ReportStatement statement = Statement(name);
  if (!statement.sums.isEmpty()) {
    const QByteArray members = Members(name);
    for (auto _ : state) {
      const double before = ResidentMegabytes(true);
      const int keys = StepSumsBare(TheBook().bare, statement, members);
      if (keys < 0) state.SkipWithError(sqlite3_errmsg(TheBook().bare));
      state.counters["keys"] = keys;
      state.counters["rss_mb"] = ResidentMegabytes() - before;
    }
    return;
  }
  const QString sql = statement.Sql();
  for (auto _ : state) {
    const double before = ResidentMegabytes(true);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_prepare_v2(TheBook().bare, utf8.constData(), -1, &stmt, nullptr);
    const auto rows = StepIntoVectors(stmt);
    sqlite3_finalize(stmt);
    state.counters["rows"] = double(rows.size());
    state.counters["rss_mb"] = ResidentMegabytes() - before;
  }
}

// ---- the cost of the account index on a save -----------------------------------------------

// A copy of the book with the account index (project) or without it (bare),
// made once beside the book; 300 bills are then saved into it one transaction
// each, every commit synced as the program's handles do.
QString SaveCopy(bool withIndex) {
  TheBook();
  const QString path = MillionBookDir() + (withIndex ? QStringLiteral("/save-with-index.mdb")
                                                     : QStringLiteral("/save-without-index.mdb"));
  if (!QFile::exists(path)) {
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    if (!QFile::copy(TheBook().path, building)) throw std::runtime_error("book not copied");
    if (!withIndex) {
      sqlite3* db = plat::db::OpenKeyedHandle(building, TheBook().password, plat::db::OpenMode::ReadWrite);
      BenchExec(db, "drop index ix_ss_sale_state_account");
      plat::db::CloseHandle(db);
    }
    QFile::rename(building, path);
  }
  return path;
}

void SaveBills(benchmark::State& state, bool withIndex) {
  const QString path = SaveCopy(withIndex);
  sqlite3* db = plat::db::OpenKeyedHandle(path, TheBook().password, plat::db::OpenMode::ReadWrite);
  sqlite3_stmt* key = nullptr;
  sqlite3_prepare_v2(db, "select ifnull(max(saleid),0)+1 from ss_sale", -1, &key, nullptr);
  sqlite3_step(key);
  qint64 next = sqlite3_column_int64(key, 0);
  sqlite3_finalize(key);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(
      db,
      "insert into ss_sale(saleid,billdate,op_name,billtype,billcode,companyid,actdate,jsfs_name,"
      "jszh_name,m_summary,t_amt,billstate) values(?1,'2024-03-05','操作员1',?1 % 2,"
      "printf('SV-%08d',?1),1 + ?1 % 10000,'2024-03-05','类别' || (1 + ?1 % 40),"
      "'账户' || (1 + ?1 % 8),'日常收支摘要',(?1 % 1999) * 0.35,0)",
      -1, &insert, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < 300; ++i) {
      BenchExec(db, "BEGIN IMMEDIATE");
      sqlite3_bind_int64(insert, 1, next++);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(insert);
      BenchExec(db, "COMMIT");
    }
  }
  sqlite3_finalize(insert);
  plat::db::CloseHandle(db);
}

// ---- the first screens while every page is checked -------------------------------------------

// The first screens after the login (the bill list's first page of 全部 and
// its count) while the check of every page of the book runs on a thread of
// its own, as it does after the login (project), and with no check running
// (bare). The check is under way, past its key derivation, before the screens
// are timed, and is ended once they are loaded.
void FirstScreens(benchmark::State& state, bool withCheck, const QString& all) {
  TheBook();
  for (auto _ : state) {
    state.PauseTiming();
    std::atomic<bool> stop{false};
    std::thread check;
    if (withCheck) {
      check = std::thread([&stop] {
        plat::os::LowerThisThreadToLowest();  // as the program's check runs
        data::CheckDataFilePages(TheBook().path, TheBook().password, [&stop] { return stop.load(); });
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    state.ResumeTiming();
    plat::db::MemTable page;
    core::QueryCounts counts = bills::LoadDocumentPage(&page, BillSql(), all, true, 1, false);
    if (counts.rowCount < 0) counts = bills::CountDocuments(BillSql(), all);
    if (!counts.loaded) state.SkipWithError(counts.error.toStdString().c_str());
    state.PauseTiming();
    stop = true;
    if (check.joinable()) check.join();
    state.ResumeTiming();
  }
}

// The check after the login on its own (every page, every index compared
// with its table, one handle, as the program runs it on its worker) against
// the engine's full check with a page cache sized for it.
void PageCheckAlone(benchmark::State& state) {
  TheBook();
  for (auto _ : state) {
    if (!data::CheckDataFilePages(TheBook().path, TheBook().password, {}).isEmpty())
      state.SkipWithError("the book failed its check");
  }
}

void BareFullEngineCheck(benchmark::State& state) {
  TheBook();
  for (auto _ : state) {
    if (!BareIntegrityCheck(TheBook().path, TheBook().password, kBareIntegrityCacheKiB))
      state.SkipWithError("integrity_check");
  }
}

void RegisterCases(int rounds) {
  const QString hit = Search(QStringLiteral("差旅"));
  const QString none = Search(QStringLiteral("不存在的词"));
  const QString all = bills::ListCondition(QStringLiteral("1=1"), bills::kTreeRoot,
                                           QStringLiteral("a.actdate"), 0, kMillionToday);
  std::vector<InterleavedCase> cases = {
      {"search_hit_first_page", [hit](auto& s) { FirstPage(s, hit); },
       [hit](auto& s) { RunBare(s, [hit] { return QStringList{PageSql(hit).rows}; }); }},
      {"search_hit_count", [hit](auto& s) { Count(s, hit); },
       [hit](auto& s) { RunBare(s, [hit] { return QStringList{PageSql(hit).count}; }); }},
      {"search_none_page_and_count", [none](auto& s) { PageAndCount(s, none); },
       [none](auto& s) { RunBare(s, [none] { return QStringList{PageSql(none).rows}; }); }},
      {"all_first_page", [all](auto& s) { FirstPage(s, all); },
       [all](auto& s) { RunBare(s, [all] { return QStringList{PageSql(all).rows}; }); }},
      {"all_count", [all](auto& s) { Count(s, all); },
       [all](auto& s) { RunBare(s, [all] { return QStringList{PageSql(all).count}; }); }},
  };
  for (const char* name : {"account", "category", "month", "item", "staff", "department", "counterparty",
                           "summary", "bill_ledger_first", "invoice_ledger_first", "bill_ledger",
                           "invoice_ledger", "bill_ledger_all", "invoice_ledger_all"}) {
    const std::string n = name;
    cases.push_back({n + "_year", [n](auto& s) { Report(s, n); }, [n](auto& s) { BareReport(s, n); }});
  }
  cases.push_back({"first_screens_during_page_check", [all](auto& s) { FirstScreens(s, true, all); },
                   [all](auto& s) { FirstScreens(s, false, all); }});
  cases.push_back({"page_check_after_login", PageCheckAlone, BareFullEngineCheck});
  cases.push_back({"save_300_bills_account_index", [](auto& s) { SaveBills(s, true); },
                   [](auto& s) { SaveBills(s, false); }});
  RegisterInterleaved(cases, rounds);
}

}  // namespace

int main(int argc, char** argv) { return RunInterleaved(argc, argv, RegisterCases); }
