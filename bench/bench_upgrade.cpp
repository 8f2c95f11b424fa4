// The first start of a book of the earlier release: a million bills
// (BenchMillionBook.h) in a file of 1 KiB pages with the first release's
// indexes and no planner statistics. The upgrade step of the start-up login
// (DataFileUpgrade: scripts, the rewrite to 4 KiB pages with the added
// indexes, the statistics) against the compaction alone of the same file,
// interleaved; and the compaction against the engine's bare export of the
// same file (what the compaction cost before it built the added indexes).
// Each run starts from a fresh copy of the earlier book (not timed).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>
#include <thread>

#include "BenchInterleaved.h"
#include "BenchMillionBook.h"
#include "BenchPooledFile.h"
#include "BenchProgramFolder.h"
#include "BenchResidentMemory.h"
#include "book/CompactionFiles.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "datamodule/DataFileUpgrade.h"
#include "platform/db/CipherPageSize.h"

namespace {

// The million book as the earlier release left it, made once beside it.
QString EarlierBook() {
  const QString book = MillionBookDir() + QStringLiteral("/million.mdb");
  const QString earlier = MillionBookDir() + QStringLiteral("/million-earlier.mdb");
  if (QFile::exists(earlier)) return earlier;
  const QByteArray password = BenchFactoryPassword();
  EnsureBenchDataFile(book, BenchFactoryDataFile(), password,
                      [](sqlite3* db) { WithIndexesDropped(db, "ss_sale", [db] { FillMillionBook(db); }); });
  const QString shaped = earlier + QStringLiteral(".shaped");
  const QString building = earlier + QStringLiteral(".building");
  QFile::remove(shaped);
  QFile::remove(building);
  if (!QFile::copy(book, shaped)) throw std::runtime_error("cannot copy the million book");
  sqlite3* db = plat::db::OpenKeyedHandle(shaped, password, plat::db::OpenMode::ReadWrite);
  for (const char* sql :
       {"drop index if exists ix_ss_sale_state_account", "drop index if exists ix_ss_invoicebill_search",
        "drop index if exists ix_ss_sale_state_act", "drop index if exists ix_ss_sale_state_bill",
        "create index ix_ss_sale_state_act on ss_sale(billstate, actdate)",
        "create index ix_ss_sale_state_bill on ss_sale(billstate, billdate)",
        "drop table if exists sqlite_stat1", "PRAGMA wal_checkpoint(TRUNCATE)"})
    BenchExec(db, sql);
  plat::db::CloseHandle(db);
  // The earlier release wrote 1 KiB pages: the engine's export into such a file.
  QFile(building).open(QIODevice::WriteOnly);
  db = plat::db::OpenKeyedHandle(shaped, password, plat::db::OpenMode::ReadWrite);
  AttachKeyedAsC(db, building, password);
  BenchExec(
      db,
      QByteArray("PRAGMA c.cipher_page_size = " + QByteArray::number(plat::db::kLegacyPageSize)).constData());
  BenchExec(db, "SELECT sqlcipher_export('c')");
  BenchExec(db, "DETACH DATABASE c");
  plat::db::CloseHandle(db);
  QFile::remove(shaped);
  QFile::remove(shaped + QStringLiteral("-shm"));
  QFile::rename(building, earlier);
  return earlier;
}

// A program folder beside the book (the same disk) whose data file is a
// fresh copy of the earlier book before each run.
struct Folder {
  QTemporaryDir dir{MillionBookDir() + QStringLiteral("/upgrade-XXXXXX")};
  QString earlier = EarlierBook();

  Folder() {
    const QString factory = QStringLiteral(BENCH_FACTORY_DIR);
    core::AppBaseDir = dir.path();
    core::DbPoolName = QStringLiteral("bench_Pool_Clt_DBName_26.1");
    core::GridCfgPoolName = QStringLiteral("bench_Pool_Clt_GridCfg_26.1");
    core::UpdateCfgPoolName = QStringLiteral("bench_Pool_Clt_UpdateCfg_26.1");
    data::SetInstallDataDir(factory);
    for (const QString& name : {data::GridCfgFileName(), data::UpdateCfgFileName()}) {
      if (!QFile::copy(factory + QLatin1Char('/') + name, dir.filePath(name)))
        throw std::runtime_error("factory files missing");
    }
  }

  void FreshCopy(benchmark::State& state) {
    state.PauseTiming();
    const QString target = data::DataFilePath();
    for (const QString& side : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
      QFile::remove(target + side);
    if (!QFile::copy(earlier, target)) state.SkipWithError("cannot copy the earlier book");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    // The copy is on the disk before the clock runs: its write-back must not
    // fall into the run measured.
    if (!data::SyncFile(target)) state.SkipWithError("cannot flush the copy");
    data::OpenConnectionPool();
    state.ResumeTiming();
  }
  void Counters(benchmark::State& state) const {
    state.counters["MB"] = double(QFileInfo(earlier).size()) / (1024 * 1024);
  }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// Counter held_mb: what the process holds more after the run than before it
// (the login follows the upgrade in this process).
void FirstStart(benchmark::State& state) {
  for (auto _ : state) {
    TheFolder().FreshCopy(state);
    const double before = ResidentMegabytes(true);
    bool told = false;
    // On a thread of its own, as the login's worker runs it.
    data::DataFileUpgradeResult result = data::DataFileUpgradeResult::Failed;
    std::thread([&] {
      result =
          data::DataFileUpgrade::Run(data::CompactionProgress(), [&told](const QString&) { told = true; });
    }).join();
    if (result != data::DataFileUpgradeResult::Upgraded || told) state.SkipWithError("upgrade failed");
    state.counters["held_mb"] = ResidentMegabytes() - before;
  }
  TheFolder().Counters(state);
}

void Compaction(benchmark::State& state) {
  for (auto _ : state) {
    TheFolder().FreshCopy(state);
    const double before = ResidentMegabytes(true);
    QString result;
    std::thread([&result] { result = data::CompactDataFile(); }).join();
    if (result != data::kCompactDone) state.SkipWithError("compaction failed");
    state.counters["held_mb"] = ResidentMegabytes() - before;
  }
  TheFolder().Counters(state);
}

void BareExport(benchmark::State& state) {
  const QString copy = TheFolder().dir.filePath(QStringLiteral("bare.mdb"));
  for (auto _ : state) {
    TheFolder().FreshCopy(state);
    QFile::remove(copy);
    QFile(copy).open(QIODevice::WriteOnly);
    BareExportDataFile(data::DataFilePath(), copy, BenchFactoryPassword());
  }
  QFile::remove(copy);
  TheFolder().Counters(state);
}

void RegisterCases(int rounds) {
  RegisterInterleaved({{"first_start_vs_compaction", FirstStart, Compaction},
                       {"compaction_vs_bare_export", Compaction, BareExport}},
                      rounds);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  TheFolder();
  return RunInterleaved(argc, argv, RegisterCases);
}
