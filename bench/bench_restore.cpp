// A restore of a 200 MB data file from its backup archive (check, extract,
// verified replacement of the data file) against a bare libzip extraction of
// the same archive followed by a bare file copy.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "BenchProgramFolder.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/RestoreArchiveCheck.h"
#include "backup/RestoreFiles.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace {

constexpr qint64 kTargetBytes = 200LL * 1024 * 1024;

QString Folder() { return QStringLiteral(BENCH_DATA_DIR "/restore"); }
// In the automatic backups' folder: the only place in the program folder a backup may be written.
QString ArchivePath() {
  QDir().mkpath(Folder() + QStringLiteral("/自动备份数据"));
  return Folder() + QStringLiteral("/自动备份数据/backup.zip");
}

// A program folder whose data file holds ~200 MB of operation-log rows, and its archive.
void PrepareProgramFolder() {
  // A rebuilt data file needs a new archive.
  if (PrepareLargeProgramFolder(Folder(), QStringLiteral(BENCH_FACTORY_DIR), kTargetBytes))
    QFile::remove(ArchivePath());
  core::CurrentStaffName = QStringLiteral("出纳");
  data::OpenConnectionPool();
  if (!QFile::exists(ArchivePath())) {
    backup::WriteBackupArchive({backup::kKindManual, QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)),
                                ArchivePath(), QStringLiteral("出纳"), 0});
  }
}

void BM_BareUnzipAndCopy(benchmark::State& state) {
  const QString out = Folder() + QStringLiteral("/bare.bak");
  const QString copy = Folder() + QStringLiteral("/bare_copy.mdb");
  for (auto _ : state) {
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
  QFile::remove(out);
  QFile::remove(copy);
}

void BM_Restore(benchmark::State& state) {
  for (auto _ : state) {
    const backup::ArchiveCheckResult check = backup::CheckBackupFile(ArchivePath());
    if (!check.message.isEmpty()) state.SkipWithError(check.message.toUtf8().constData());
    const QString result = backup::RestoreFiles(check.entries);
    if (!result.isEmpty()) state.SkipWithError(result.toUtf8().constData());
  }
  QDir(backup::StagingFolder()).removeRecursively();
  state.counters["MB"] = double(QFileInfo(data::DataFilePath()).size()) / (1024 * 1024);
}

BENCHMARK(BM_BareUnzipAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunProgramFolderBenchmarks(argc, argv, PrepareProgramFolder); }
