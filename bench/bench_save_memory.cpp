// The memory of a program saving income bills back to back through 收入开单:
// 20,000 saves (BENCH_SAVES sets another number) through the bill window, as
// a cashier makes them (amount, category and account typed, 保存 clicked, the
// window waited for until it shows the next new bill), into a fresh copy of
// the factory book (BENCH_SAVE_BOOK names another book to copy, e.g. the
// million-bill book of bench_million). Every 1,000 saves the resident set (VmRSS), the engine's
// memory (all it holds, and of it the page caches of the pooled handles) and
// the heap in use are recorded; they are printed as a table and kept as
// counters (rss_mb_<n>k, engine_mb_<n>k, cache_mb_<n>k, heap_mb_<n>k), with
// the growth per 1,000 saves over the first and the second half of the run.
// The program keeps the engine from counting its memory (a mutex of the whole
// process on every allocation); here it counts, to tell what grows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchPooledFile.h"
#include "BenchQtMain.h"
#include "BenchResidentMemory.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/PopupEdit.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"

namespace {

int Saves() {
  const char* text = std::getenv("BENCH_SAVES");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 20000;
}

QString SourceBook() {
  const char* path = std::getenv("BENCH_SAVE_BOOK");
  return path && *path ? QString::fromLocal8Bit(path) : BenchFactoryDataFile();
}

double EngineMegabytes() { return double(sqlite3_memory_used()) / (1024.0 * 1024.0); }

// The page caches' memory: without a buffer of its own, every page the
// caches hold is allocated from the engine's heap and counted here.
double CacheMegabytes() {
  sqlite3_int64 current = 0, highest = 0;
  sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &current, &highest, 0);
  return double(current) / (1024.0 * 1024.0);
}

double HeapMegabytes() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Runs the event loop until `done`, at most 20 s.
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

struct Sample {
  int saves;
  double rss, engine, cache, heap;
};

void BM_SavesThroughTheBillWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchFreshProgram program(QStringLiteral("bench_save_memory"), SourceBook());
    QTemporaryDir gridDir;
    const QString grid = gridDir.filePath(QStringLiteral("grid.mdb"));
    QFile::copy(QStringLiteral(BENCH_FACTORY_DIR "/TP_gridcfg" BENCH_VERSION ".mdb"), grid);
    QFile::setPermissions(grid, QFile::ReadOwner | QFile::WriteOwner);
    plat::db::ConnectionPool::instance().AddDefinition(QStringLiteral("bench_save_memory_grid"), grid,
                                                       program.password, false);
    core::GridCfgPoolName = QStringLiteral("bench_save_memory_grid");
    core::CurrentRightLevel = core::kRightLevelAdministrator;
    core::CurrentDefaultPrint = false;
    settings::AllowNegativeAmount = false;
    settings::InputCompanyName = false;
    plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));

    shell::NewBillType = 0;
    auto window = std::make_unique<bills::TFrm_AA_ModalAdd1>();
    bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
    int shown = 0;
    int saved = 0;
    QString refusal;
    QObject::connect(frame, &bills::TFrm_SS_SaleInfo1::BillShown, [&shown] { ++shown; });
    QObject::connect(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished,
                     [&saved, &refusal](const QString& reply) {
                       ++saved;
                       if (!reply.isEmpty() && refusal.isEmpty()) refusal = reply;
                     });
    window->show();
    if (!PumpUntil([&] { return shown > 0 && window->ActiveWorkers() == 0; })) {
      state.SkipWithError("the bill window did not show its first bill");
      return;
    }
    std::vector<Sample> samples;
    const auto sample = [&samples](int saves) {
      samples.push_back(
          {saves, ResidentMegabytes(true), EngineMegabytes(), CacheMegabytes(), HeapMegabytes()});
    };
    sample(0);
    state.ResumeTiming();

    const int saves = Saves();
    for (int n = 1; n <= saves; ++n) {
      frame->Edit4->setText(QString::number(10 + n % 900) + QStringLiteral(".50"));
      frame->Box_JSFS->SetText(QStringLiteral("销售收入"));
      frame->Box_JSZH->SetText(QStringLiteral("现金"));
      const int shownBefore = shown;
      frame->BitBtn1->click();
      if (!PumpUntil([&] { return saved >= n && shown > shownBefore && window->ActiveWorkers() == 0; }) ||
          !refusal.isEmpty()) {
        state.SkipWithError(("save " + std::to_string(n) + " did not end: " + refusal.toStdString()).c_str());
        return;
      }
      if (n % 1000 == 0) {
        state.PauseTiming();
        sample(n);
        state.ResumeTiming();
      }
    }

    state.PauseTiming();
    std::printf("\n%8s %10s %10s %10s %10s\n", "saves", "rss_mb", "engine_mb", "cache_mb", "heap_mb");
    for (const Sample& s : samples) {
      std::printf("%8d %10.1f %10.1f %10.1f %10.1f\n", s.saves, s.rss, s.engine, s.cache, s.heap);
      const std::string at = "_" + std::to_string(s.saves / 1000) + "k";
      state.counters["rss_mb" + at] = s.rss;
      state.counters["engine_mb" + at] = s.engine;
      state.counters["cache_mb" + at] = s.cache;
      state.counters["heap_mb" + at] = s.heap;
    }
    // Growth per 1,000 saves in the first and in the second half of the run.
    const Sample& first = samples.front();
    const Sample& middle = samples[samples.size() / 2];
    const Sample& last = samples.back();
    const double half = (middle.saves - first.saves) / 1000.0;
    const double rest = (last.saves - middle.saves) / 1000.0;
    if (half > 0 && rest > 0) {
      state.counters["rss_mb_per_1k_first_half"] = (middle.rss - first.rss) / half;
      state.counters["rss_mb_per_1k_second_half"] = (last.rss - middle.rss) / rest;
      state.counters["engine_mb_per_1k_first_half"] = (middle.engine - first.engine) / half;
      state.counters["engine_mb_per_1k_second_half"] = (last.engine - middle.engine) / rest;
    }
    state.counters["pooled_handles"] = plat::db::ConnectionPool::LiveHandleCount();
    window.reset();
    plat::db::ConnectionPool::instance().RemoveDefinition(QStringLiteral("bench_save_memory_grid"));
    plat::Clock::Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SavesThroughTheBillWindow)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Before the engine's first use, which would set it not to count.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
  sqlite3_initialize();
  return RunOffscreenBenchmarks(argc, argv);
}
