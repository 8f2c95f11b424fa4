// A backup of a 200 MB data file (consistent snapshot into the staging folder,
// the check of every page of the copy, the archive with the encrypted
// snapshot stored, log row) against a plain copy of the data file with fsync
// followed by the same check of that copy (every page read, every index
// compared with its table: the floor of any backup that writes the file once
// more and matches its indexes against its tables), against the plain copy
// with fsync alone, and against the copy followed by the engine's own full
// check (PRAGMA integrity_check) with a page cache sized for it; as another
// baseline, a bare
// sqlcipher_export of the same file followed by a bare libzip archive that
// stores the result; the snapshot alone against a plain copy without fsync,
// with how long it holds writers back; and saves made during a backup (also
// while a read from before it is still open) against saves made during a
// plain copy with fsync, with how long the longest took. In interleaved rounds (BenchInterleaved.h).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "BenchBareChecks.h"
#include "BenchInterleaved.h"
#include "BenchProgramFolder.h"
#include "backup/ManualBackup.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Snapshot.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"

namespace {

constexpr qint64 kTargetBytes = 200LL * 1024 * 1024;

// BENCH_BACKUP_DATA names a data file (e.g. the million-bill book) to back up
// instead of the 200 MB book made here; it gets a program folder of its own.
QString OtherDataFile() { return QString::fromLocal8Bit(qgetenv("BENCH_BACKUP_DATA")); }

QString Folder() {
  const QString other = OtherDataFile();
  if (other.isEmpty()) return QStringLiteral(BENCH_DATA_DIR "/backup");
  return QStringLiteral(BENCH_DATA_DIR "/backup-") + QFileInfo(other).completeBaseName();
}

// Where the archive and the plain copy are written: beside the build folder,
// on the same disk, since a backup may not be written into the program's own
// folder (this benchmark's folder).
QString OutFolder() {
  const QString folder = QStringLiteral(BENCH_DATA_DIR "/../bench-backup-out");
  QDir().mkpath(folder);
  return folder;
}

// A program folder whose data file holds ~200 MB of operation-log rows; made
// once and kept. With BENCH_BACKUP_DATA that file is copied into its own
// folder as the data file once (the saves only make it larger) and flushed,
// so that the first round does not meet its writeback.
void PrepareProgramFolder() {
  const QString source = OtherDataFile();
  PrepareLargeProgramFolder(Folder(), QStringLiteral(BENCH_FACTORY_DIR), source.isEmpty() ? kTargetBytes : 1);
  if (!source.isEmpty()) {
    const QString target = data::DataFilePath();
    if (QFileInfo(target).size() < QFileInfo(source).size()) {
      QFile::remove(target);
      QFile::remove(target + QStringLiteral("-wal"));
      QFile::remove(target + QStringLiteral("-shm"));
      if (!QFile::copy(source, target)) throw std::runtime_error("BENCH_BACKUP_DATA not copied");
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
      // The log beside the file holds committed pages: it belongs to the copy.
      const QString log = source + QStringLiteral("-wal");
      if (QFile::exists(log) && !QFile::copy(log, target + QStringLiteral("-wal"))) {
        throw std::runtime_error("BENCH_BACKUP_DATA's log not copied");
      }
      ::sync();
    }
  }
  core::CurrentStaffName = QStringLiteral("出纳");
  data::OpenConnectionPool();
}

void BareZip(const QString& zipPath, const QString& file) {
  QFile::remove(zipPath);
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) throw std::runtime_error("zip_open");
  zip_source_t* source = zip_source_file(zip, QFile::encodeName(file).constData(), 0, -1);
  const zip_int64_t index = zip_file_add(zip, "bare.bak", source, ZIP_FL_ENC_UTF_8);
  zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);  // ciphertext does not compress
  if (zip_close(zip) < 0) throw std::runtime_error("zip_close");
}

void BM_BareExportAndZip(benchmark::State& state) {
  const QByteArray password = data::DatabasePassword();
  const QString copy = Folder() + QStringLiteral("/bare.bak");
  const QString zipPath = Folder() + QStringLiteral("/bare.zip");
  for (auto _ : state) {
    QFile::remove(copy);
    QFile(copy).open(QIODevice::WriteOnly);
    BareExportDataFile(data::DataFilePath(), copy, password);
    BareZip(zipPath, copy);
  }
  QFile::remove(copy);
  QFile::remove(zipPath);
  state.counters["MB"] = double(QFileInfo(data::DataFilePath()).size()) / (1024 * 1024);
}

// A plain copy of the data file, flushed to the disk.
bool PlainCopyWithFsync(const QString& copy) {
  QFile::remove(copy);
  if (!QFile::copy(data::DataFilePath(), copy)) return false;
  QFile file(copy);
  return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

void BM_PlainCopyWithFsyncAndCheck(benchmark::State& state) {
  const QString copy = OutFolder() + QStringLiteral("/plain.copy");
  for (auto _ : state) {
    if (!PlainCopyWithFsync(copy)) state.SkipWithError("copy failed");
    try {
      plat::db::CheckDatabaseFile(copy, data::DatabasePassword(), {}, plat::db::CheckDepth::Integrity);
    } catch (const std::exception&) {
      state.SkipWithError("the copy failed its check");
    }
  }
  QFile::remove(copy);
}

void BM_PlainCopyWithFsyncOnly(benchmark::State& state) {
  const QString copy = OutFolder() + QStringLiteral("/plain.copy");
  for (auto _ : state) {
    if (!PlainCopyWithFsync(copy)) state.SkipWithError("copy failed");
  }
  QFile::remove(copy);
}

void BM_PlainCopyWithFsyncAndIntegrityCheck(benchmark::State& state) {
  const QString copy = OutFolder() + QStringLiteral("/plain.copy");
  for (auto _ : state) {
    if (!PlainCopyWithFsync(copy)) state.SkipWithError("copy failed");
    if (!BareIntegrityCheck(copy, data::DatabasePassword(), kBareIntegrityCacheKiB))
      state.SkipWithError("the copy failed its check");
  }
  QFile::remove(copy);
}

void BM_PlainCopy(benchmark::State& state) {
  const QString copy = Folder() + QStringLiteral("/plain.copy");
  for (auto _ : state) {
    QFile::remove(copy);
    if (!QFile::copy(data::DataFilePath(), copy)) state.SkipWithError("copy failed");
  }
  QFile::remove(copy);
}

void BM_Snapshot(benchmark::State& state) {
  const QString copy = Folder() + QStringLiteral("/snapshot.bak");
  plat::db::SnapshotFacts facts;
  for (auto _ : state) facts = plat::db::SnapshotDatabase(core::DbPoolName, copy);
  state.counters["lockHeldMs"] = facts.lockHeldMs;
  state.counters["logCopied"] = facts.logCopied ? 1 : 0;
  QFile::remove(copy);
}

// Manual backups of the data file alone (no print styles, no pruning) into
// zipPath, one a round, each a second after the last from 09:00 of `day`.
void RunBackups(benchmark::State& state, const QString& zipPath, const QDate& day) {
  data::BackupSettings settings;
  settings.BakWithPrintStyles = 0;
  settings.BakRetentionDays = 0;
  QStringList files;
  std::atomic<bool> cancel{false};
  int n = 0;
  for (auto _ : state) {
    const backup::ManualBackupResult result = backup::RunManualBackup(
        zipPath, QDateTime(day, QTime(9, 0, 0)).addSecs(++n), settings, backup::TransferSet{}, files, cancel);
    if (!result.ok) state.SkipWithError(result.reason.toUtf8().constData());
  }
}

// One operator's save (a log row, flushed) every 20 ms on another thread
// while `work` runs: the longest a save took, and how many failed.
void SavesDuring(benchmark::State& state, const std::function<void()>& work) {
  std::atomic<bool> stop{false};
  std::atomic<int> failed{0};
  std::atomic<qint64> longestUs{0};
  std::thread saver([&] {
    for (qint64 n = 0; !stop; ++n) {
      QElapsedTimer took;
      took.start();
      try {
        plat::db::Connection connection(core::DbPoolName);
        plat::db::TransactionGuard transaction(connection);
        plat::db::Query insert(connection);
        insert.SetSQL(QStringLiteral("INSERT INTO xt_log(op_name,opdate,opcontent,billcode,billid) VALUES "
                                     "('出纳','2024-03-05 09:00:00','bench save','SR1',%1)")
                          .arg(n));
        insert.ExecSQL();
        transaction.Commit();
      } catch (const std::exception&) {
        ++failed;
      }
      longestUs = std::max<qint64>(longestUs, took.nsecsElapsed() / 1000);
      QThread::msleep(20);
    }
  });
  work();
  stop = true;
  saver.join();
  state.counters["longestSaveMs"] = double(longestUs) / 1000;
  state.counters["failedSaves"] = failed.load();
}

void BM_SavesDuringBackup(benchmark::State& state) {
  const QString zipPath = OutFolder() + QStringLiteral("/during.zip");
  SavesDuring(state, [&] { RunBackups(state, zipPath, QDate(2024, 3, 6)); });
  QFile::remove(zipPath);
}

// The same while another part of the program keeps a read open from before
// the backup (a report still loading, the page check after the login): the
// saves made since stay in the log, and the snapshot copies the log too.
void BM_SavesDuringBackupWithAReader(benchmark::State& state) {
  const QString zipPath = OutFolder() + QStringLiteral("/during.zip");
  plat::db::Connection reader(core::DbPoolName);
  plat::db::ExecDirect(reader.Handle(), "BEGIN");
  plat::db::QueryScalarText(reader.Handle(), "SELECT count(*) FROM sqlite_master");
  SavesDuring(state, [&] {
    QThread::msleep(100);  // saves after the reader's view
    RunBackups(state, zipPath, QDate(2024, 3, 7));
  });
  plat::db::ExecDirect(reader.Handle(), "COMMIT");
  QFile::remove(zipPath);
}

void BM_SavesDuringPlainCopy(benchmark::State& state) {
  const QString copy = OutFolder() + QStringLiteral("/during.copy");
  SavesDuring(state, [&] {
    for (auto _ : state) {
      if (!PlainCopyWithFsync(copy)) state.SkipWithError("copy failed");
    }
  });
  QFile::remove(copy);
}

void BM_ManualBackup(benchmark::State& state) {
  const QString zipPath = OutFolder() + QStringLiteral("/manual.zip");
  RunBackups(state, zipPath, QDate(2024, 3, 5));
  state.counters["zipMB"] = double(QFileInfo(zipPath).size()) / (1024 * 1024);
  QFile::remove(zipPath);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  PrepareProgramFolder();
  return RunInterleaved(argc, argv, [](int rounds) {
    RegisterInterleaved(
        {{"backup", BM_ManualBackup, BM_PlainCopyWithFsyncAndCheck},
         {"backup_vs_plain_copy", BM_ManualBackup, BM_PlainCopyWithFsyncOnly},
         {"backup_vs_copy_and_full_engine_check", BM_ManualBackup, BM_PlainCopyWithFsyncAndIntegrityCheck},
         {"bare_export_and_zip", BM_BareExportAndZip, nullptr},
         {"snapshot", BM_Snapshot, BM_PlainCopy},
         {"saves_during_backup", BM_SavesDuringBackup, BM_SavesDuringPlainCopy},
         {"saves_during_backup_with_reader", BM_SavesDuringBackupWithAReader, BM_SavesDuringPlainCopy}},
        rounds);
  });
}
