// 修复数据 of a sound 200 MB data file (the check of the book, every table
// rewritten in one transaction, then the compaction that replaces the book
// and keeps the one it replaced) against the compaction alone of the same
// file, in interleaved rounds. Each run starts from a fresh copy of the same
// book, the kept books and work files of the run before removed (not timed).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <thread>

#include "BenchInterleaved.h"
#include "BenchProgramFolder.h"
#include "book/CompactionFiles.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/ConnectionPool.h"
#include "tools/DataMaintenance.h"

namespace {

constexpr qint64 kTargetBytes = 200LL * 1024 * 1024;

QString Folder() { return QStringLiteral(BENCH_DATA_DIR "/repair"); }
QString Pristine() { return Folder() + QStringLiteral("/pristine.mdb"); }

void PrepareProgramFolder() {
  const bool rebuilt = PrepareLargeProgramFolder(Folder(), QStringLiteral(BENCH_FACTORY_DIR), kTargetBytes);
  if (rebuilt || !QFile::exists(Pristine())) {
    QFile::remove(Pristine());
    if (!QFile::copy(data::DataFilePath(), Pristine())) throw std::runtime_error("cannot copy the book");
  }
  data::OpenConnectionPool();
}

// The book as it was made, nothing else beside it.
void FreshCopy(benchmark::State& state) {
  state.PauseTiming();
  if (!plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(2000)))
    state.SkipWithError("the pool did not close");
  const QString target = data::DataFilePath();
  const QString name = QFileInfo(target).fileName();
  for (const QString& left : QDir(Folder()).entryList({name + QStringLiteral(".*_*")}, QDir::Files))
    QFile::remove(Folder() + QLatin1Char('/') + left);
  for (const QString& path : {target, data::SetAsidePath(), data::CompactedCopyPath()}) {
    for (const QString& side : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
      QFile::remove(path + side);
  }
  if (!QFile::copy(Pristine(), target)) state.SkipWithError("cannot copy the book");
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  // On the disk before the clock runs: its write-back must not fall into the run.
  if (!data::SyncFile(target)) state.SkipWithError("cannot flush the copy");
  data::OpenConnectionPool();
  state.ResumeTiming();
}

void Repair(benchmark::State& state) {
  for (auto _ : state) {
    FreshCopy(state);
    QString result;
    // On a worker thread, as the main window runs it.
    std::thread([&result] { result = tools::RunDataMaintenance(tools::kRepairTables); }).join();
    if (!result.startsWith(tools::kRepairDone)) state.SkipWithError(result.toUtf8().constData());
  }
  state.counters["MB"] = double(QFileInfo(Pristine()).size()) / (1024 * 1024);
}

void Compaction(benchmark::State& state) {
  for (auto _ : state) {
    FreshCopy(state);
    QString result;
    std::thread([&result] { result = data::CompactDataFile(); }).join();
    if (result != data::kCompactDone) state.SkipWithError("compaction failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  PrepareProgramFolder();
  return RunInterleaved(argc, argv, [](int rounds) {
    RegisterInterleaved({{"repair_vs_compaction", Repair, Compaction}}, rounds);
  });
}
