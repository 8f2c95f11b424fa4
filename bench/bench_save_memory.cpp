// The memory of a program saving income bills back to back through 收入开单:
// 20,000 saves (BENCH_SAVES sets another number) through the bill window, as
// a cashier makes them (amount, category and account typed, 保存 clicked, the
// window waited for until it shows the next new bill, the start page beside
// it following the saves; BENCH_START_PAGE=0 leaves the page out), into a fresh copy of
// the factory book (BENCH_SAVE_BOOK names another book to copy, e.g. the
// million-bill book of bench_million). Every 1,000 saves the resident set
// (VmRSS as the running program shows it; with BENCH_TRIM=1 after the heap
// gave back what it holds free), the engine's
// memory (all it holds, and of it the page caches of the pooled handles) and
// the heap in use are recorded; they are printed as a table (with the
// resident set's anonymous and file-backed parts) and kept as counters
// (rss_mb_<n>k, engine_mb_<n>k, cache_mb_<n>k, heap_mb_<n>k), with the growth
// per 1,000 saves over the first and the second half of the run, and the heap
// that the list of the documents saved since the start holds at the end.
// The program keeps the engine from counting its memory (a mutex of the whole
// process on every allocation); here it counts, to tell what grows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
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
#include "data/UpdateGlobals.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "records/SavedSinceStart.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_XT_Welcome.h"

namespace {

bool WithStartPage() {
  const char* text = std::getenv("BENCH_START_PAGE");
  return !(text && *text == '0');
}

// BENCH_TRIM=1: the heap gives back what it holds free before each sample,
// so that the resident set shows what is in use; by default it is taken as
// the running program shows it.
bool TrimEachSample() {
  const char* text = std::getenv("BENCH_TRIM");
  return text && *text == '1';
}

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

// A line of /proc/self/status in MB ("RssAnon", "RssFile").
double StatusMegabytes(const QByteArray& key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key + ':'))
      return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

double HeapMegabytes() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Runs the event loop until `done`, at most 20 s.
bool PumpUntil(const std::function<bool()>& done) { return PumpEventsUntil(done, 20000); }

// No box is shown: what the run was told or asked is kept, answered No, and
// ends the run with its text.
struct RecordedPrompts : plat::ui::Prompts {
  QString shown;
  void Info(const QString& text, const QString&) override { Keep(text); }
  plat::ui::Answer AskYesNo(const QString& text, const QString&) override { return Keep(text); }
  plat::ui::Answer AskYesNoCancel(const QString& text, const QString&) override { return Keep(text); }
  void InfoText(const QString& text, QWidget*) override { Keep(text); }
  plat::ui::SaveChoice SaveFile(const QString& proposed, const QString&, const QString&, int) override {
    Keep(proposed);
    return {};
  }
  QStringList OpenFiles(const QString&, bool) override {
    Keep(QStringLiteral("open files"));
    return {};
  }
  QString PickFolder(const QString& title, const QString&) override {
    Keep(title);
    return {};
  }
  plat::ui::Answer Keep(const QString& text) {
    if (shown.isEmpty()) shown = text;
    return plat::ui::Answer::No;
  }
};

// The program folder's error log, for a run that ended early.
std::string ErrorLogText() {
  std::string text;
  const QDir logs(core::AppBaseDir.Get() + QStringLiteral("/ErrorLog"));
  for (const QString& name : logs.entryList(QDir::Files)) {
    QFile file(logs.filePath(name));
    if (file.open(QIODevice::ReadOnly)) text += file.readAll().right(2000).toStdString();
  }
  return text;
}

struct Sample {
  int saves;
  double rss, anon, file, engine, cache, heap;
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

    // The update check is refused at once: no server answers there.
    data::UpdateInfoUrl = QStringLiteral("http://127.0.0.1:1/update.json");
    std::unique_ptr<shell::TFrm_XT_Welcome> page;
    if (WithStartPage()) page = std::make_unique<shell::TFrm_XT_Welcome>(nullptr);
    const auto settled = [&page] { return !page || (!page->RefreshRunning() && page->ActiveWorkers() == 0); };
    auto* prompts = new RecordedPrompts;
    std::unique_ptr<plat::ui::Prompts> before =
        plat::ui::Prompts::Install(std::unique_ptr<plat::ui::Prompts>(prompts));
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
    if (!PumpUntil([&] { return shown > 0 && window->ActiveWorkers() == 0 && settled(); }) ||
        !prompts->shown.isEmpty()) {
      state.SkipWithError(
          ("the bill window did not show its first bill: " + prompts->shown.toStdString()).c_str());
      return;
    }
    std::vector<Sample> samples;
    const auto sample = [&samples](int saves) {
      samples.push_back({saves, ResidentMegabytes(TrimEachSample()), StatusMegabytes("RssAnon"),
                         StatusMegabytes("RssFile"), EngineMegabytes(), CacheMegabytes(), HeapMegabytes()});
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
          !refusal.isEmpty() || !prompts->shown.isEmpty()) {
        state.SkipWithError(("save " + std::to_string(n) + " did not end: " + refusal.toStdString() + " " +
                             prompts->shown.toStdString() + "\n" + ErrorLogText())
                                .c_str());
        return;
      }
      if (n % 1000 == 0) {
        state.PauseTiming();
        PumpUntil(settled);
        sample(n);
        state.ResumeTiming();
      }
    }

    state.PauseTiming();
    std::printf("\n%8s %10s %10s %10s %10s %10s %10s\n", "saves", "rss_mb", "anon_mb", "file_mb", "engine_mb",
                "cache_mb", "heap_mb");
    for (const Sample& s : samples) {
      std::printf("%8d %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n", s.saves, s.rss, s.anon, s.file, s.engine,
                  s.cache, s.heap);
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
    state.counters["rss_mb_trimmed_at_end"] = ResidentMegabytes(true);
    // What the list of the documents saved since the start holds (it names
    // them for entering again should the book be restored from a backup).
    const double heapWithList = HeapMegabytes();
    state.counters["saved_documents"] = double(records::SavedDocuments().size());
    records::ClearSavedDocuments();
    state.counters["saved_documents_mb"] = heapWithList - HeapMegabytes();
    window.reset();
    PumpUntil(settled);
    page.reset();
    plat::ui::Prompts::Restore(std::move(before));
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
