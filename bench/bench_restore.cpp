// A restore of a 200 MB data file from its backup archive (check, extract,
// replacement of the data file after a check of every page and of every
// index against its table) in interleaved rounds against baselines: a bare
// libzip extraction of the same archive followed by a bare file copy; the
// same followed by a bare PRAGMA quick_check of the copy (what any restore
// that reads every page must do at the least); the same followed by the
// program's own check (quick_check and every index compared with its table:
// the cheapest check that also tells a lost write); and the same followed by
// the engine's full check (PRAGMA integrity_check) with a page cache sized
// for it. BENCH_RESTORE_DATA=<file> restores another book (the million-bill
// book), copied into a program folder of its own. And the check and restore
// of an archive of as many print styles as a backup may hold, against a bare
// extraction and copy of them.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "BenchBareChecks.h"
#include "BenchInterleaved.h"
#include "BenchProgramFolder.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/RestoreArchiveCheck.h"
#include "backup/RestoreFiles.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace {

constexpr qint64 kTargetBytes = 200LL * 1024 * 1024;

QString OtherDataFile() { return QString::fromLocal8Bit(qgetenv("BENCH_RESTORE_DATA")); }

QString Folder() {
  const QString other = OtherDataFile();
  if (other.isEmpty()) return QStringLiteral(BENCH_DATA_DIR "/restore");
  return QStringLiteral(BENCH_DATA_DIR "/restore-") + QFileInfo(other).completeBaseName();
}
// Outside the program folder, where backups may be written.
QString ArchivePath() {
  return QDir::tempPath() + QStringLiteral("/bench_restore_backup_") + QFileInfo(Folder()).fileName() +
         QStringLiteral(".zip");
}

// A program folder whose data file holds ~200 MB of operation-log rows (or
// the book BENCH_RESTORE_DATA names), and its archive.
void PrepareProgramFolder() {
  const QString source = OtherDataFile();
  // A rebuilt data file needs a new archive.
  if (PrepareLargeProgramFolder(Folder(), QStringLiteral(BENCH_FACTORY_DIR),
                                source.isEmpty() ? kTargetBytes : 1))
    QFile::remove(ArchivePath());
  if (!source.isEmpty() && QFileInfo(data::DataFilePath()).size() < QFileInfo(source).size()) {
    const QString target = data::DataFilePath();
    for (const QString& side : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
      QFile::remove(target + side);
    if (!QFile::copy(source, target)) throw std::runtime_error("BENCH_RESTORE_DATA not copied");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    if (QFile::exists(source + QStringLiteral("-wal")) &&
        !QFile::copy(source + QStringLiteral("-wal"), target + QStringLiteral("-wal")))
      throw std::runtime_error("BENCH_RESTORE_DATA's log not copied");
    QFile::remove(ArchivePath());
  }
  core::CurrentStaffName = QStringLiteral("出纳");
  data::OpenConnectionPool();
  if (!QFile::exists(ArchivePath())) {
    backup::WriteBackupArchive({backup::kKindManual, QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)),
                                ArchivePath(), QStringLiteral("出纳"), 0});
  }
}

// The archive's data entry extracted to `out` and copied to `copy` with
// libzip and a plain file copy.
void BareUnzipAndCopy(const QString& out, const QString& copy) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(ArchivePath()).constData(), ZIP_RDONLY, &code);
  if (zip == nullptr) throw std::runtime_error("zip_open");
  zip_file_t* entry = zip_fopen_index(zip, 0, 0);
  QFile target(out);
  target.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  zip_int64_t n = 0;
  while ((n = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
    target.write(buffer.constData(), n);
  target.close();
  zip_fclose(entry);
  zip_discard(zip);
  QFile::remove(copy);
  QFile::copy(out, copy);
}

QString BareOut() { return Folder() + QStringLiteral("/bare.bak"); }
QString BareCopy() { return Folder() + QStringLiteral("/bare_copy.mdb"); }

void BM_BareUnzipAndCopy(benchmark::State& state) {
  for (auto _ : state) BareUnzipAndCopy(BareOut(), BareCopy());
  QFile::remove(BareOut());
  QFile::remove(BareCopy());
}

void BM_BareUnzipCopyAndQuickCheck(benchmark::State& state) {
  for (auto _ : state) {
    BareUnzipAndCopy(BareOut(), BareCopy());
    sqlite3* db =
        plat::db::OpenKeyedHandle(BareCopy(), data::DatabasePassword(), plat::db::OpenMode::ReadOnly);
    sqlite3_exec(db, "PRAGMA cache_size=-2000", nullptr, nullptr, nullptr);  // the engine's default
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    const bool ok = sqlite3_step(stmt) == SQLITE_ROW &&
                    QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    plat::db::CloseHandle(db);
    if (!ok) state.SkipWithError("quick_check");
  }
  QFile::remove(BareOut());
  QFile::remove(BareCopy());
}

// The program's own check of every page and of every index against its table.
void BM_BareUnzipCopyAndCheck(benchmark::State& state) {
  for (auto _ : state) {
    BareUnzipAndCopy(BareOut(), BareCopy());
    try {
      plat::db::CheckDatabaseFile(BareCopy(), data::DatabasePassword(), {}, plat::db::CheckDepth::Integrity);
    } catch (const std::exception&) {
      state.SkipWithError("check");
    }
  }
  QFile::remove(BareOut());
  QFile::remove(BareCopy());
}

void BM_BareUnzipCopyAndFullEngineCheck(benchmark::State& state) {
  for (auto _ : state) {
    BareUnzipAndCopy(BareOut(), BareCopy());
    if (!BareIntegrityCheck(BareCopy(), data::DatabasePassword(), kBareIntegrityCacheKiB))
      state.SkipWithError("integrity_check");
  }
  QFile::remove(BareOut());
  QFile::remove(BareCopy());
}

// The check of an archive and the restore of what it holds, as the window runs them.
void CheckAndRestore(benchmark::State& state, const QString& archive) {
  const backup::ArchiveCheckResult check = backup::CheckBackupFile(archive);
  if (!check.message.isEmpty()) state.SkipWithError(check.message.toUtf8().constData());
  const QString result = backup::RestoreFiles(check.entries);
  if (!result.isEmpty()) state.SkipWithError(result.toUtf8().constData());
}

void BM_Restore(benchmark::State& state) {
  for (auto _ : state) CheckAndRestore(state, ArchivePath());
  QDir(backup::StagingFolder()).removeRecursively();
  state.counters["MB"] = double(QFileInfo(data::DataFilePath()).size()) / (1024 * 1024);
}

// An archive of as many entries as a backup may hold, all of them print
// styles of 2 KiB: the longest check and restore an archive can ask for.
QString StylesArchivePath() { return QDir::tempPath() + QStringLiteral("/bench_restore_styles.zip"); }
QString StyleName(int i) { return QStringLiteral("Print/bound/s%1.fr3").arg(i); }

void PrepareStylesArchive() {
  if (QFile::exists(StylesArchivePath())) return;
  const QByteArray style(2048, 's');
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(StylesArchivePath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) throw std::runtime_error("zip_open");
  for (int i = 0; i < backup::kMaxBackupEntries; ++i) {
    zip_source_t* src = zip_source_buffer(zip, style.constData(), zip_uint64_t(style.size()), 0);
    zip_file_add(zip, StyleName(i).toUtf8().constData(), src, 0);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
}

void RemoveRestoredStyles() {
  for (int i = 0; i < backup::kMaxBackupEntries; ++i)
    QFile::remove(core::AppBaseDir.Get() + QStringLiteral("/Print/s%1.fr3").arg(i));
}

void BM_RestoreStylesAtTheBound(benchmark::State& state) {
  for (auto _ : state) {
    CheckAndRestore(state, StylesArchivePath());
    state.PauseTiming();
    RemoveRestoredStyles();
    state.ResumeTiming();
  }
}

// Every entry extracted by libzip and copied into the Print folder.
void BM_BareStylesUnzipAndCopy(benchmark::State& state) {
  const QString out = Folder() + QStringLiteral("/bare_styles/");
  for (auto _ : state) {
    QDir().mkpath(out);
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(StylesArchivePath()).constData(), ZIP_RDONLY, &code);
    if (zip == nullptr) throw std::runtime_error("zip_open");
    QByteArray buffer(65536, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      zip_file_t* entry = zip_fopen_index(zip, zip_uint64_t(i), 0);
      const QString staged = out + QStringLiteral("s%1.fr3").arg(i);
      QFile target(staged);
      target.open(QIODevice::WriteOnly | QIODevice::Truncate);
      zip_int64_t n = 0;
      while ((n = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
        target.write(buffer.constData(), n);
      target.close();
      zip_fclose(entry);
      QFile::copy(staged, core::AppBaseDir.Get() + QStringLiteral("/Print/s%1.fr3").arg(i));
    }
    zip_discard(zip);
    state.PauseTiming();
    QDir(out).removeRecursively();
    RemoveRestoredStyles();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  PrepareProgramFolder();
  PrepareStylesArchive();
  return RunInterleaved(argc, argv, [](int rounds) {
    RegisterInterleaved(
        {{"restore_vs_unzip_and_copy", BM_Restore, BM_BareUnzipAndCopy},
         {"restore_vs_unzip_copy_and_check", BM_Restore, BM_BareUnzipCopyAndQuickCheck},
         {"restore_vs_unzip_copy_and_index_check", BM_Restore, BM_BareUnzipCopyAndCheck},
         {"restore_vs_unzip_copy_and_full_engine_check", BM_Restore, BM_BareUnzipCopyAndFullEngineCheck},
         {"styles_at_the_entry_bound", BM_RestoreStylesAtTheBound, BM_BareStylesUnzipAndCopy}},
        rounds);
  });
}
