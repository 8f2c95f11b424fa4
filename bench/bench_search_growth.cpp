// The first page of the bill query's 模糊查询 with hits (one bill in twenty)
// in books of 100,000, 300,000, 1,000,000 and 3,000,000 bills, filled alike
// (BenchMillionBook.h): what a page costs as the book grows. Each size's page
// through the window's loader is interleaved with the same statement stepped
// bare on one handle of that book. BENCH_BOOK_SIZES lists other sizes
// ("100000,300000"); the books are built once into BENCH_BOOK_DIR (else the
// build folder), named as bench_million names them, and reused.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <memory>

#include "BareRows.h"
#include "BenchInterleaved.h"
#include "BenchMillionBook.h"
#include "bills/DocumentPageQuery.h"
#include "bills/QueryConditions.h"
#include "core/Globals.h"
#include "data/PlannerStatistics.h"
#include "platform/db/ConnectionPool.h"

namespace {

std::vector<int> Sizes() {
  const char* text = std::getenv("BENCH_BOOK_SIZES");
  const QString list =
      text && *text ? QString::fromLatin1(text) : QStringLiteral("100000,300000,1000000,3000000");
  std::vector<int> sizes;
  for (const QString& size : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) sizes.push_back(size.toInt());
  return sizes;
}

std::string Label(int bills) {
  return bills % 1000000 == 0 ? std::to_string(bills / 1000000) + "M" : std::to_string(bills / 1000) + "k";
}

// One book, pooled under a name of its own, with the statistics and indexes
// the program writes at its start, and a bare handle beside it.
struct SizedBook {
  QString def;
  QString path;
  QByteArray password = BenchFactoryPassword();
  sqlite3* bare = nullptr;

  explicit SizedBook(int bills)
      : def(QStringLiteral("bench_search_%1").arg(bills)),
        path(MillionBookDir() + QLatin1Char('/') + BookFileName(bills)) {
    EnsureBenchDataFile(path, BenchFactoryDataFile(), password, [bills](sqlite3* db) {
      WithIndexesDropped(db, "ss_sale", [db, bills] { FillMillionBook(db, bills); });
    });
    plat::db::ConnectionPool::instance().AddDefinition(def, path, password, false);
    Use();
    if (!data::PlannerStatistics::Ensure()) throw std::runtime_error("planner statistics not written");
    bare = plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly);
  }
  void Use() const { core::DbPoolName = def; }
};

QTemporaryDir& AppDir() {
  static QTemporaryDir dir;
  return dir;
}

SizedBook& Book(int bills) {
  static std::map<int, std::unique_ptr<SizedBook>> books;
  auto& book = books[bills];
  if (!book) {
    core::AppBaseDir = AppDir().path();
    core::CurrentStaffName = QStringLiteral("管理员");
    core::ListPageSize = 30;
    plat::Clock::SetFixed(QDateTime(kMillionToday, QTime(10, 0)));
    book = std::make_unique<SizedBook>(bills);
  }
  book->Use();
  return *book;
}

bills::DocumentListSql BillSql() {
  return {core::SaleListFrom, core::SaleListFields, QStringLiteral("ss_sale"), QStringLiteral("saleid")};
}

QString Hit() {
  return bills::ListCondition(bills::BillSearchCondition(0, QStringLiteral("差旅")), bills::kTreeRoot,
                              QStringLiteral("a.actdate"), 0, kMillionToday);
}

void FirstPage(benchmark::State& state, int bills) {
  Book(bills);
  const QString condition = Hit();
  for (auto _ : state) {
    plat::db::MemTable page;
    const core::QueryCounts counts = bills::LoadDocumentPage(&page, BillSql(), condition, true, 1, false);
    if (!counts.loaded) state.SkipWithError(counts.error.toStdString().c_str());
    state.counters["rows"] = page.RecordCount();
  }
}

void BareFirstPage(benchmark::State& state, int bills) {
  sqlite3* db = Book(bills).bare;
  const QByteArray sql = bills::DocumentPageSql(BillSql(), Hit(), true, 1, 30).rows.toUtf8();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    state.counters["rows"] = double(StepIntoVectors(stmt).size());
    sqlite3_finalize(stmt);
  }
}

void RegisterCases(int rounds) {
  std::vector<InterleavedCase> cases;
  for (const int bills : Sizes()) {
    cases.push_back({"search_hit_first_page_" + Label(bills), [bills](auto& s) { FirstPage(s, bills); },
                     [bills](auto& s) { BareFirstPage(s, bills); }});
  }
  RegisterInterleaved(cases, rounds);
}

}  // namespace

int main(int argc, char** argv) { return RunInterleaved(argc, argv, RegisterCases); }
