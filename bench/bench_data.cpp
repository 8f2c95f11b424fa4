// Compaction of a 200 MB data file: CompactDataFile (pool closed, export,
// check of the copy, the two moves, definitions registered again) against the
// bare export of the same file into a keyed copy.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "BenchProgramFolder.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace {

constexpr qint64 kTargetBytes = 200LL * 1024 * 1024;

QString Folder() { return QStringLiteral(BENCH_DATA_DIR "/compaction"); }

// A program folder with the factory files whose data file holds ~200 MB of
// operation-log rows; made once and kept between runs.
void PrepareProgramFolder() {
  PrepareLargeProgramFolder(Folder(), QStringLiteral(BENCH_FACTORY_DIR), kTargetBytes);
  data::OpenConnectionPool();
}

void BM_BareExport(benchmark::State& state) {
  const QByteArray password = data::DatabasePassword();
  const QString copy = Folder() + QStringLiteral("/bare.mdb");
  for (auto _ : state) {
    QFile::remove(copy);
    QFile(copy).open(QIODevice::WriteOnly);
    BareExportDataFile(data::DataFilePath(), copy, password);
  }
  QFile::remove(copy);
  state.counters["MB"] = double(QFileInfo(data::DataFilePath()).size()) / (1024 * 1024);
}

void BM_CompactDataFile(benchmark::State& state) {
  for (auto _ : state) {
    if (data::CompactDataFile() != data::kCompactDone) state.SkipWithError("compaction failed");
  }
  state.counters["MB"] = double(QFileInfo(data::DataFilePath()).size()) / (1024 * 1024);
}

BENCHMARK(BM_BareExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompactDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunProgramFolderBenchmarks(argc, argv, PrepareProgramFolder); }
