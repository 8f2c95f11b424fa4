// The counterparty directory over 100,000 counterparties: the first page of a
// search (the count, then one page of 30 rows into the window's table and grid,
// the paging buttons and counts), as the window's search button runs it on its
// worker, against the same two statements stepped by hand on one handle. The
// argument chooses the search text: one that many names contain (the page
// fills early) or one that none contains (both statements read the whole
// table). The data file is built once beside the program and reused.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <stdexcept>

#include "BareRows.h"
#include "BenchCompanies.h"
#include "BenchPooledFile.h"
#include "BenchQtMain.h"
#include "basedata/TFrm_AA_CompanyList.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/Rights.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/WorkerHost.h"

namespace {

constexpr int kCompanies = 100000;
const QString kDef = QStringLiteral("bench_directories");
const QString kGridDef = QStringLiteral("bench_directories_grid");

// Ten categories; every tenth counterparty is a "华联" one; 1 in 50 is stopped.
void FillCompanies(sqlite3* db) { FillSearchCompanies(db, kCompanies, true); }

struct BenchData : BenchPooledFile {
  BenchData() : BenchPooledFile(QStringLiteral("bench_directories_companies"), kDef, FillCompanies) {
    plat::db::ConnectionPool::instance().AddDefinition(
        kGridDef, QStringLiteral(BENCH_FACTORY_DIR "/TP_gridcfg" BENCH_VERSION ".mdb"), password, true);
    core::GridCfgPoolName = kGridDef;
    core::ListPageSize = 30;
    core::CurrentStaffId = 1;
    core::CurrentRightLevel = core::kRightLevelAdministrator;
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

// Sleeps in the event loop until the load has shown its page and its worker has ended.
void WaitForLoad(basedata::TFrm_AA_CompanyList& list) {
  while (list.ActiveWorkers() > 0) {
    QEventLoop loop;
    QObject::connect(&list, &basedata::TFrm_AA_CompanyList::ListLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// The window's search: condition built, count and page on the worker, the
// table handed to the grid, paging buttons and counts.
void BM_CompanyListSearch_Window(benchmark::State& state) {
  Data();
  basedata::TFrm_AA_CompanyList list;
  list.resize(1200, 700);
  list.show();
  WaitForLoad(list);
  list.ComboBox1->setCurrentIndex(0);  // 模糊查询
  list.Edit1->setText(QString::fromUtf8(kCompanySearches[state.range(0)]));
  for (auto _ : state) {
    list.SpeedButton3Click();
    WaitForLoad(list);
    if (list.FDM_Master1.RecordCount() != kCompanySearchRows[state.range(0)])
      state.SkipWithError("wrong rows");
    benchmark::DoNotOptimize(list.RowCount);
  }
  state.SetLabel(kCompanySearches[state.range(0)]);
}
BENCHMARK(BM_CompanyListSearch_Window)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1)
    ->MinTime(3);

// The list's query routine alone (count and page into a table), on this thread.
void BM_CompanyListSearch_Query(benchmark::State& state) {
  Data();
  const QString k = QString::fromUtf8(kCompanySearches[state.range(0)]);
  const QString like = QStringLiteral(" like '%") + k + QStringLiteral("%'");
  const QString condition = QStringLiteral(" ((a.name") + like + QStringLiteral(" or a.namecode") + like +
                            QStringLiteral(") or a.tablecode") + like + QStringLiteral(" or a.remark") +
                            like + QStringLiteral(") and a.useflag=0");
  for (auto _ : state) {
    plat::db::MemTable rows;
    const core::QueryCounts counts =
        core::OpenPagedQuery(&rows, 1, core::CompanyListFrom, core::CompanyListFields,
                             QStringLiteral("companyid asc"), QString(), 1, condition);
    if (rows.RecordCount() != kCompanySearchRows[state.range(0)]) state.SkipWithError("wrong rows");
    benchmark::DoNotOptimize(counts.rowCount);
  }
  state.SetLabel(kCompanySearches[state.range(0)]);
}
BENCHMARK(BM_CompanyListSearch_Query)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1)
    ->MinTime(3);

// The same two statements prepared and stepped by hand on one open handle.
void BM_CompanyListSearch_Bare(benchmark::State& state) {
  BenchData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  const QString k = QString::fromUtf8(kCompanySearches[state.range(0)]);
  const QString like = QStringLiteral(" like '%") + k + QStringLiteral("%'");
  const QString from = QStringLiteral(
                           " from (aa_company a left join aa_companytype b on "
                           "a.companytypeid=b.companytypeid) where  ((a.name") +
                       like + QStringLiteral(" or a.namecode") + like + QStringLiteral(") or a.tablecode") +
                       like + QStringLiteral(" or a.remark") + like + QStringLiteral(") and a.useflag=0");
  const QByteArray count = (QStringLiteral("select count(1) as iCnt") + from).toUtf8();
  const QByteArray page = (QStringLiteral("select a.*,b.levelcode,b.name as by_companytype") + from +
                           QStringLiteral(" order by companyid asc LIMIT 30 OFFSET 0"))
                              .toUtf8();
  for (auto _ : state) {
    if (StepCountAndPage(db, count, page) != kCompanySearchRows[state.range(0)])
      state.SkipWithError("wrong rows");
  }
  plat::db::CloseHandle(db);
  state.SetLabel(kCompanySearches[state.range(0)]);
}
BENCHMARK(BM_CompanyListSearch_Bare)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1)
    ->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
