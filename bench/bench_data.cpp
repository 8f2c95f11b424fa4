// Compaction of a 200 MB data file: CompactDataFile (pool closed, export,
// check of the copy, the two moves, definitions registered again) against the
// bare export of the same file into a keyed copy.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/DataCompaction.h"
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
  core::AppBaseDir = Folder();
  core::DbPoolName = QStringLiteral("bench_Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = QStringLiteral("bench_Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = QStringLiteral("bench_Pool_Clt_UpdateCfg_26.1");
  data::SetInstallDataDir(QStringLiteral(BENCH_FACTORY_DIR));
  const QString dataPath = data::DataFilePath();
  if (QFileInfo(dataPath).size() < kTargetBytes) {
    QDir().mkpath(Folder());
    for (const QString& name : {data::DataFileName(), data::GridCfgFileName(), data::UpdateCfgFileName()}) {
      QFile::remove(Folder() + QLatin1Char('/') + name);
      if (!QFile::copy(QStringLiteral(BENCH_FACTORY_DIR "/") + name, Folder() + QLatin1Char('/') + name)) {
        throw std::runtime_error("factory files missing");
      }
      QFile::setPermissions(Folder() + QLatin1Char('/') + name, QFile::ReadOwner | QFile::WriteOwner);
    }
    sqlite3* db =
        plat::db::OpenKeyedHandle(dataPath, data::DatabasePassword(), plat::db::OpenMode::ReadWrite);
    qint64 next = 1;
    while (QFileInfo(dataPath).size() + QFileInfo(dataPath + QStringLiteral("-wal")).size() < kTargetBytes) {
      const QByteArray sql =
          "WITH RECURSIVE c(x) AS (SELECT " + QByteArray::number(next) +
          " UNION ALL SELECT x+1 FROM c WHERE x<" + QByteArray::number(next + 99999) +
          ") INSERT INTO xt_log(logid,op_name,opdate,opcontent,billcode,billid) SELECT x,'管理员',"
          "'2024-03-05 09:00:00',hex(randomblob(120)),'SR20240305'||x,x%5000 FROM c";
      plat::db::ExecDirect(db, sql.constData());
      plat::db::ExecDirect(db, "PRAGMA wal_checkpoint(TRUNCATE)");
      next += 100000;
    }
    plat::db::CloseHandle(db);
  }
  data::OpenConnectionPool();
}

void BM_BareExport(benchmark::State& state) {
  const QByteArray password = data::DatabasePassword();
  const QString copy = Folder() + QStringLiteral("/bare.mdb");
  for (auto _ : state) {
    QFile::remove(copy);
    QFile(copy).open(QIODevice::WriteOnly);
    sqlite3* db = plat::db::OpenKeyedHandle(data::DataFilePath(), password, plat::db::OpenMode::ReadWrite);
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS c KEY ?", -1, &attach, nullptr);
    const QByteArray path = copy.toUtf8();
    sqlite3_bind_text(attach, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(attach, 2, password.constData(), int(password.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(attach) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_finalize(attach);
    plat::db::ExecDirect(db, "SELECT sqlcipher_export('c')");
    plat::db::ExecDirect(db, "DETACH DATABASE c");
    plat::db::CloseHandle(db);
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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  PrepareProgramFolder();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
