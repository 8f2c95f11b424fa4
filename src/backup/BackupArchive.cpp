#include "backup/BackupArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "backup/BackupLogRow.h"
#include "backup/BackupNames.h"
#include "backup/BackupTarget.h"
#include "book/BookDamage.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/archive/ZipWriter.h"
#include "platform/base/AppException.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexAgreement.h"
#include "platform/db/Snapshot.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

// Empties the staging folder on every way out (one of this run's own goes whole).
struct StagingCleanup {
  QString folder;
  bool ownFolder = false;
  ~StagingCleanup() {
    try {
      if (ownFolder) {
        QDir(folder).removeRecursively();
      } else if (plat::fs::DirectoryExists(folder)) {
        plat::fs::EmptyFolder(folder);
      }
    } catch (...) {
      // Nothing may leave a destructor; the folder is emptied again before the next use.
    }
  }
};

// The device of the file system holding `folder`; -1 when it cannot be told.
qint64 DeviceOf(const QString& folder) {
  struct stat st {};
  return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? qint64(st.st_dev) : -1;
}

// Where a run stages the copy of the book (and the styles): T_Zip; but where
// the data folder's disk has not the room for the copy and the archive goes
// to another disk that has room for both, a folder of this run beside the
// archive: a backup to another disk needs no room in the data folder.
QString StagingFolderFor(const QString& archivePath) {
  const QString staging = StagingFolder();
  const QString book = data::DataFilePath();
  const qint64 copy = QFileInfo(book).size() + QFileInfo(book + QStringLiteral("-wal")).size() + (1 << 20);
  const QString target = QFileInfo(archivePath).absolutePath();
  const QStorageInfo here(core::AppBaseDir.Get());
  const QStorageInfo there(target);
  if (!here.isValid() || !there.isValid() || here.bytesAvailable() >= copy) return staging;
  const qint64 device = DeviceOf(target);
  if (device < 0 || device == DeviceOf(core::AppBaseDir.Get()) || there.bytesAvailable() < 2 * copy)
    return staging;
  return target + QStringLiteral("/.T_Zip-%1/").arg(QCoreApplication::applicationPid());
}

QString Absolute(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

const QString kSnapshotCheckFailed = QStringLiteral("备份的数据文件未通过检查：");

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

// The snapshot's bytes in the archive: stored (encrypted, it does not
// compress). They go in on another thread, following the copy into the
// staging folder as it is made and going on while the copy is settled and
// checked; only the first page, which settling rewrites, is taken once the
// copy passed its check.
class SnapshotEntry {
 public:
  SnapshotEntry(plat::archive::ZipStreamWriter& writer, const QString& staged, const QString& name)
      : m_writer(writer), m_staged(staged), m_name(name), m_stamp(QDateTime::currentSecsSinceEpoch()) {}

  // Takes the snapshot into the staging file; its bytes start into the archive as they are copied.
  void Take() {
    m_facts = plat::db::SnapshotDatabase(
        core::DbPoolName, m_staged, [this](qint64 size, std::shared_ptr<const std::atomic<qint64>> inPlace) {
          m_streaming = std::async(std::launch::async, [this, size, inPlace] { Follow(size, inPlace); });
        });
  }

  // Every page of the copy read, every b-tree walked and every index matched
  // against its table, after the write lock is released (writers do not wait
  // for it) and while the bytes stream on. The copy is the book's own bytes:
  // what fails here is damage in the book (an index page written back as it
  // was saves earlier included), and a backup never keeps it (nor lets it
  // push good archives out): every archive kept can be restored.
  void Check() const {
    plat::db::IndexAgreement agreement;
    try {
      plat::db::CheckDatabaseFile(m_staged, data::DatabasePassword(), data::DataFileTables(),
                                  plat::db::CheckDepth::Integrity, &agreement);
      // Streamed bytes stand for the whole copy only while its size is the one announced.
      if (m_facts.announced && QFileInfo(m_staged).size() != m_facts.bytes) {
        throw plat::DbError(QStringLiteral("the copy's size changed"));
      }
    } catch (const plat::DbError& e) {
      const QString text = core::ExceptionText(e);
      if (e.EngineCode() == SQLITE_CORRUPT || e.EngineCode() == SQLITE_NOTADB) {
        // The operator reads what is damaged in a line; the engine's text and
        // the path go to the error log with the failure.
        const data::BookDamage damage = data::DescribeBookDamage(text, agreement, m_staged);
        throw plat::DbError(kSnapshotCheckFailed + text + QStringLiteral(" (") + m_staged + QLatin1Char(')'),
                            e.EngineCode(),
                            kSnapshotCheckFailed + QStringLiteral("数据文件已损坏：") + damage.what +
                                QStringLiteral("。本次备份未保存，原有的备份都保留着。\n") +
                                data::DamageWayOutAfterLogin(damage));
      }
      // The storage failed the check, not the copy: said as the storage's failure.
      if (!plat::db::StorageFailureCause(e).isEmpty()) throw;
      throw plat::DbError(kSnapshotCheckFailed + text);
    } catch (const std::exception& e) {
      throw plat::DbError(kSnapshotCheckFailed + core::ExceptionText(e));
    }
  }

  // Ends the entry: the rest of the streamed bytes and the settled first
  // page, or the whole file when nothing was streamed.
  void Finish() {
    if (m_streaming.valid()) {
      m_streaming.get();  // what the copy into the archive met, it raises here
      m_writer.WriteStoredHead(FileHead(m_staged, std::min(kHeadBytes, m_facts.bytes)));
    } else {
      m_writer.AddFile(m_name, m_staged, true);
    }
  }

  SnapshotEntry(const SnapshotEntry&) = delete;
  SnapshotEntry& operator=(const SnapshotEntry&) = delete;

 private:
  void Follow(qint64 size, const std::shared_ptr<const std::atomic<qint64>>& inPlace) {
    const auto ready = [inPlace](qint64 end) {
      for (;;) {
        const qint64 done = inPlace->load();
        if (done < 0) return false;
        if (done >= end) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    QFile copy(m_staged);
    if (!copy.open(QIODevice::ReadOnly)) {
      throw plat::FileError(m_staged + QStringLiteral(": ") + copy.errorString());
    }
    m_writer.AddStoredWithLaterHead(m_name, copy.handle(), size, kHeadBytes, m_stamp, ready);
  }

  plat::archive::ZipStreamWriter& m_writer;
  QString m_staged;
  QString m_name;
  qint64 m_stamp;
  plat::db::SnapshotFacts m_facts;
  std::future<void> m_streaming;
};

// Empties the staging folder (a run killed midway, or a restore check never
// closed, leaves files there; an archive holds only what this run stages)
// and removes what a run killed midway left beside the target.
void PrepareStaging(const QString& staging, const QString& archivePath) {
  if (plat::fs::DirectoryExists(staging)) plat::fs::EmptyFolder(staging);
  plat::fs::ForceDirectories(staging);
  plat::archive::RemovePartialArchives(QFileInfo(archivePath).absolutePath());
}

// A restore refuses an archive of more entries than kMaxBackupEntries (the
// data file and the styles): a backup it would refuse is not written.
void CheckPrintStyleCount() {
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/Print/");
  int files = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (++files > kMaxBackupEntries - 1) {
      throw plat::FileError(
          QStringLiteral("打印样式文件夹【%1】中的文件超过%2个，这样的备份无法恢复，请先删除不用的打印样式！")
              .arg(QDir::toNativeSeparators(folder))
              .arg(kMaxBackupEntries - 1));
    }
  }
}

void AddPrintStyles(plat::archive::ZipStreamWriter& writer, const QString& staging) {
  const QString print = staging + QStringLiteral("Print/");
  plat::fs::CopyFolderTree(core::AppBaseDir.Get() + QStringLiteral("/Print/"), print);
  if (plat::fs::DirectoryExists(print))
    plat::archive::AddFolderContents(writer, print, QStringLiteral("Print/"));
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

QString WriteBackupArchive(const BackupJob& job, const QString& configuredFolder) {
  std::lock_guard<std::mutex> lock(StagingFolderMutex());
  if (const QString refused = RefusedBackupTarget(job.archivePath, configuredFolder); !refused.isEmpty()) {
    throw plat::FileError(refused);
  }
  if (job.withPrintStyles == 1) CheckPrintStyleCount();
  const QString staging = StagingFolderFor(job.archivePath);
  StagingCleanup cleanup{staging, staging != StagingFolder()};
  PrepareStaging(staging, job.archivePath);
  const QString stagedName = BackupNames(job.operatorName, job.kind, job.time).StagedDataFileName();
  const QString staged = staging + stagedName;
  try {
    plat::archive::WriteZipArchive(job.archivePath, [&](plat::archive::ZipStreamWriter& writer) {
      SnapshotEntry snapshot(writer, staged, stagedName);
      snapshot.Take();
      if (SnapshotHook()) SnapshotHook()(staged);
      snapshot.Check();
      snapshot.Finish();
      // Done with: removed before the archive is flushed, so that the disk is
      // not kept busy writing out a copy that is thrown away.
      RemoveInBackground(staged);
      if (job.withPrintStyles == 1) AddPrintStyles(writer, staging);
    });
  } catch (const plat::AppException& e) {
    // The engine's failure of the storage (opening the book, settling or
    // checking its copy in the staging folder) without words of its own: a
    // full disk is said as the copy's own failure says it, whichever call met it.
    const QString cause = plat::db::StorageFailureCause(e);
    if (!e.Shown().isEmpty() || cause.isEmpty()) throw;
    throw plat::DbError(e.Message(), 0, QStringLiteral("无法复制数据文件：") + cause + QStringLiteral("！"));
  }
  return InsertBackupLogRow(job);
}

}  // namespace backup
