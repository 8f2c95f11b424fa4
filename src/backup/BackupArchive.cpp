#include "backup/BackupArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "backup/BackupNames.h"
#include "backup/BackupTarget.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InsertWithDuplicateCheck.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/archive/ZipWriter.h"
#include "platform/base/AppException.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/Snapshot.h"
#include "platform/db/SqlText.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

QString Literal(const QString& text) {
  return QLatin1Char('\'') + plat::db::QuoteSqlText(text) + QLatin1Char('\'');
}

// Empties the staging folder on every way out.
struct StagingCleanup {
  QString folder;
  ~StagingCleanup() {
    try {
      if (plat::fs::DirectoryExists(folder)) plat::fs::EmptyFolder(folder);
    } catch (...) {
      // Nothing may leave a destructor; the folder is emptied again before the next use.
    }
  }
};

QString Absolute(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

// The copy rewrites its first page only; no page is larger than this.
constexpr qint64 kHeadBytes = 65536;

QByteArray FileHead(const QString& path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw plat::FileError(path + QStringLiteral(": ") + file.errorString());
  const QByteArray head = file.read(size);
  if (head.size() != size) throw plat::FileError(path + QStringLiteral(": ") + file.errorString());
  return head;
}

// Removes a large file without waiting while its pages are freed: the name
// goes at once, the last descriptor is closed on a thread of its own.
void RemoveInBackground(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  QFile::remove(path);
  if (fd >= 0) std::thread([fd] { ::close(fd); }).detach();
}

StagedSnapshotHook& SnapshotHook() {
  static StagedSnapshotHook hook;
  return hook;
}

}  // namespace

QString StagingFolder() { return core::AppBaseDir.Get() + QStringLiteral("/T_Zip/"); }

std::mutex& StagingFolderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::mutex& BackupRunMutex() {
  static std::mutex mutex;
  return mutex;
}

StagedSnapshotHook SetStagedSnapshotHook(StagedSnapshotHook hook) {
  StagedSnapshotHook previous = std::move(SnapshotHook());
  SnapshotHook() = std::move(hook);
  return previous;
}

bool InsideStagingFolder(const QString& path) {
  const QString staging = Absolute(StagingFolder());
  QString folder = Absolute(QFileInfo(path).absolutePath());
  return folder == staging || folder.startsWith(staging + QLatin1Char('/'));
}

QString WriteBackupArchive(const BackupJob& job) {
  std::lock_guard<std::mutex> lock(StagingFolderMutex());
  const QString base = core::AppBaseDir.Get();
  const QString staging = StagingFolder();
  if (const QString refused = RefusedBackupTarget(job.archivePath); !refused.isEmpty()) {
    throw plat::FileError(refused);
  }
  const BackupNames names(job.operatorName, job.kind, job.time);
  StagingCleanup cleanup{staging};

  // A run killed midway, or a restore check never closed, leaves files here;
  // an archive holds only what this run stages.
  if (plat::fs::DirectoryExists(staging)) plat::fs::EmptyFolder(staging);
  plat::fs::ForceDirectories(staging);
  // A backup written by a run killed midway stays beside its target.
  plat::archive::RemovePartialArchives(QFileInfo(job.archivePath).absolutePath());
  const QString stagedName = names.StagedDataFileName();
  const QString staged = staging + stagedName;
  plat::archive::WriteZipArchive(job.archivePath, [&](plat::archive::ZipStreamWriter& writer) {
    // The snapshot is encrypted and does not compress: it goes in stored. Its
    // bytes go into the archive on another thread, following the copy into
    // the staging folder as it is made and going on while the copy is settled
    // and checked; only the first page, which settling rewrites, is taken
    // once the copy passed its check.
    const qint64 stamp = QDateTime::currentSecsSinceEpoch();
    std::future<void> streaming;
    const auto follow = [&writer, &staged, &stagedName, stamp](
                            qint64 size, std::shared_ptr<const std::atomic<qint64>> inPlace) {
      const auto ready = [inPlace](qint64 end) {
        for (;;) {
          const qint64 done = inPlace->load();
          if (done < 0) return false;
          if (done >= end) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      };
      QFile copy(staged);
      if (!copy.open(QIODevice::ReadOnly)) {
        throw plat::FileError(staged + QStringLiteral(": ") + copy.errorString());
      }
      writer.AddStoredWithLaterHead(stagedName, copy.handle(), size, kHeadBytes, stamp, ready);
    };
    const plat::db::SnapshotFacts facts = plat::db::SnapshotDatabase(
        core::DbPoolName, staged, [&](qint64 size, std::shared_ptr<const std::atomic<qint64>> inPlace) {
          streaming = std::async(std::launch::async, follow, size, std::move(inPlace));
        });
    if (SnapshotHook()) SnapshotHook()(staged);
    // The snapshot is the data file's own bytes, taken under the write lock: a
    // check of every page would read the whole book again for nothing. What
    // the copy can get wrong shows on opening it: the key, the schema, the
    // tables, a file shorter than its header says.
    try {
      plat::db::CheckDatabaseFile(staged, data::DatabasePassword(), data::DataFileTables(),
                                  plat::db::CheckDepth::Open);
      // Streamed bytes stand for the whole copy only while its size is the one announced.
      if (facts.announced && QFileInfo(staged).size() != facts.bytes) {
        throw plat::DbError(QStringLiteral("the copy's size changed"));
      }
    } catch (const std::exception& e) {
      throw plat::DbError(QStringLiteral("备份的数据文件未通过检查：") + core::ExceptionText(e));
    }
    if (streaming.valid()) {
      streaming.get();  // what the copy into the archive met, it raises here
      writer.WriteStoredHead(FileHead(staged, std::min(kHeadBytes, facts.bytes)));
    } else {
      writer.AddFile(stagedName, staged, true);
    }
    // Done with: removed before the archive is flushed, so that the disk is
    // not kept busy writing out a copy that is thrown away.
    RemoveInBackground(staged);
    if (job.withPrintStyles == 1) {
      const QString print = staging + QStringLiteral("Print/");
      plat::fs::CopyFolderTree(base + QStringLiteral("/Print/"), print);
      if (plat::fs::DirectoryExists(print))
        plat::archive::AddFolderContents(writer, print, QStringLiteral("Print/"));
    }
  });

  const QString values = Literal(job.kind) + QLatin1Char(',') + Literal(BackupDateText(job.time)) +
                         QLatin1Char(',') + Literal(job.archivePath) + QLatin1Char(',') +
                         Literal(job.operatorName);
  return core::InsertWithDuplicateCheck(
      QStringLiteral("xt_baklog"), QStringLiteral("accountname,bakdate,bakfile,operator"), values,
      QStringLiteral("baklogid=0"), QStringLiteral("备份日志"), QStringLiteral("baklogid"));
}

}  // namespace backup
