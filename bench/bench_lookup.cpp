// The counterparty lookup over 100,000 counterparties: one page load with a
// search text (the count, then 30 rows into the frame's table and grid, the
// paging row), as the drop-down runs it on the GUI thread, against the same
// two statements stepped by hand on one handle. First argument: the search
// text, one that many names contain (the page fills early) or one that none
// contains (both statements read the whole table). Second argument: 1 when the
// handle carries a page cache large enough for the table (64 MiB) instead of
// the engine's default, so that a scan does not decrypt every page again. The
// data file is built once beside the program and reused.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <stdexcept>

#include "BareRows.h"
#include "BenchCompanies.h"
#include "BenchPooledFile.h"
#include "BenchQtMain.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace {

constexpr int kCompanies = 100000;
const QString kDef = QStringLiteral("bench_lookup");

// Every tenth counterparty is a "华联" one; 1 in 50 is no longer in use.
void FillCompanies(sqlite3* db) { FillSearchCompanies(db, kCompanies, false); }

struct BenchData : BenchPooledFile {
  BenchData() : BenchPooledFile(QStringLiteral("bench_lookup_companies"), kDef, FillCompanies) {
    core::ListPageSize = 30;
    core::CurrentRightLevel = core::kRightLevelAdministrator;
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

// The frame's load: busy on, count and page into FDM_Pop, paging row, busy off (grid refreshed).
void BM_LookupPage_Frame(benchmark::State& state) {
  Data();
  if (state.range(1)) {
    // A page cache that holds the table: the pooled handle that the loads reuse keeps it.
    plat::db::Connection warm(kDef);
    BenchExec(warm.Handle(), QStringLiteral("PRAGMA cache_size=-65536"));
  }
  ui::TFrm_AA_TwoQuery frame;
  frame.resize(600, 260);
  frame.OpenTwoQuery(nullptr, nullptr, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                     QStringLiteral("*"), QString());
  frame.Edit1->setText(QString::fromUtf8(kCompanySearches[state.range(0)]));  // sets the search condition
  QCoreApplication::processEvents();                                          // the queued load
  for (auto _ : state) {
    frame.SetLookupBusy(true);
    frame.RunLookupQuery();
    frame.UpdateLookupPaging();
    frame.SetLookupBusy(false);
    if (frame.FDM_Pop.RecordCount() != kCompanySearchRows[state.range(0)]) state.SkipWithError("wrong rows");
    benchmark::DoNotOptimize(frame.TotalRows);
  }
  state.SetLabel(kCompanySearches[state.range(0)]);
}
BENCHMARK(BM_LookupPage_Frame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1)
    ->MinTime(3);

// The same two statements prepared and stepped by hand on one open handle.
void BM_LookupPage_Bare(benchmark::State& state) {
  BenchData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  if (state.range(1)) BenchExec(db, QStringLiteral("PRAGMA cache_size=-65536"));
  const QString t = QString::fromUtf8(kCompanySearches[state.range(0)]);
  const QString where =
      QStringLiteral("where  ((a.name like '%") + t + QStringLiteral("%' or a.namecode like '%") + t +
      QStringLiteral("%') or a.tablecode like '%") + t + QStringLiteral("%') and a.useflag=0");
  const QByteArray count = (QStringLiteral("select count(1) as iCnt from aa_company a ") + where).toUtf8();
  const QByteArray page = (QStringLiteral("select * from aa_company a ") + where +
                           QStringLiteral(" order by companyid asc LIMIT 30 OFFSET 0"))
                              .toUtf8();
  for (auto _ : state) {
    if (StepCountAndPage(db, count, page) != kCompanySearchRows[state.range(0)])
      state.SkipWithError("wrong rows");
  }
  plat::db::CloseHandle(db);
  state.SetLabel(kCompanySearches[state.range(0)]);
}
BENCHMARK(BM_LookupPage_Bare)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1)
    ->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
