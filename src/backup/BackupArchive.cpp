#include "backup/BackupArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "backup/BackupLogRow.h"
#include "backup/BackupNames.h"
#include "backup/BackupTarget.h"
#include "backup/StagedCopySums.h"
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
#include "platform/fs/NewEntries.h"
#include "platform/fs/WriteFailure.h"

namespace backup {
namespace {

// The device of the file system holding `folder`; -1 when it cannot be told.
qint64 DeviceOf(const QString& folder) {
  struct stat st {};
  return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? qint64(st.st_dev) : -1;
}

std::function<bool()>& BesideArchiveHook() {
  static std::function<bool()> hook;
  return hook;
}

// True where the data folder's disk has not the room for the copy of the
// book and the archive goes to another disk that has room for both: a
// backup to another disk needs no room in the data folder.
bool StageBesideArchive(const QString& archivePath) {
  if (BesideArchiveHook()) return BesideArchiveHook()();
  const QString book = data::DataFilePath();
  const qint64 copy = QFileInfo(book).size() + QFileInfo(book + QStringLiteral("-wal")).size() + (1 << 20);
  const QString target = QFileInfo(archivePath).absolutePath();
  const QStorageInfo here(core::AppBaseDir.Get());
  const QStorageInfo there(target);
  if (!here.isValid() || !there.isValid() || here.bytesAvailable() >= copy) return false;
  const qint64 device = DeviceOf(target);
  return device >= 0 && device != DeviceOf(core::AppBaseDir.Get()) && there.bytesAvailable() >= 2 * copy;
}

// Where a run stages the copy of the book (and the styles): T_Zip, emptied
// first (a run killed midway, or a restore check never closed, leaves files
// there; an archive holds only what this run stages); or, beside the
// archive, a folder this run makes new (0700, a name of its own: another
// account that may write the archive's folder can neither foresee nor plant
// it) and holds while it lasts. Emptied on every way out; one of this run's
// own goes whole.
class StagingPlace {
 public:
  explicit StagingPlace(const QString& archivePath) {
    const QString archiveFolder = QFileInfo(archivePath).absolutePath();
    // What a run killed midway left beside the target (ours alone, no run's in use).
    plat::archive::RemovePartialArchives(archiveFolder);
    if (StageBesideArchive(archivePath)) {
      m_own = plat::fs::CreateNewFolder(archiveFolder, QStringLiteral(".T_Zip-"));
      if (!m_own.Made()) {
        const int error = m_own.error;
        throw plat::FileError(
            QStringLiteral("cannot make a staging folder in %1: %2")
                .arg(archiveFolder, QString::fromLocal8Bit(std::strerror(error))),
            QStringLiteral("无法复制数据文件：") + plat::fs::WriteFailureCause(error) + QStringLiteral("！"));
      }
      m_folder = m_own.Path();
      return;
    }
    m_folder = StagingFolder();
    if (plat::fs::DirectoryExists(m_folder)) plat::fs::EmptyFolder(m_folder);
    plat::fs::MakePrivateFolder(m_folder);
  }
  ~StagingPlace() {
    try {
      if (m_own.Made()) {
        plat::fs::EmptyFolder(m_folder);
        ::rmdir(QFile::encodeName(m_folder).constData());
      } else if (plat::fs::DirectoryExists(m_folder)) {
        plat::fs::EmptyFolder(m_folder);
      }
    } catch (...) {
      // Nothing may leave a destructor; the folder is emptied again before the next use.
    }
  }
  StagingPlace(const StagingPlace&) = delete;
  StagingPlace& operator=(const StagingPlace&) = delete;

  const QString& Folder() const { return m_folder; }

 private:
  QString m_folder;
  plat::fs::HeldEntry m_own;
};

// What is staged is the account's alone, as the book is: files 0600, folders
// 0700 (the styles come with the mode of their copies).
void KeepStagedPrivate(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  ::chmod(QFile::encodeName(path).constData(), S_ISDIR(st.st_mode) ? 0700 : 0600);
  if (!S_ISDIR(st.st_mode)) return;
  for (const QString& name :
       QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    KeepStagedPrivate(path + QLatin1Char('/') + name);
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
          KeepStagedPrivate(m_staged);
          m_streaming = std::async(std::launch::async, [this, size, inPlace] { Follow(size, inPlace); });
        });
    KeepStagedPrivate(m_staged);
  }

  // Every page of the copy read, every b-tree walked and every index matched
  // against its table, after the write lock is released (writers do not wait
  // for it) and while the bytes stream on. The copy is the book's own bytes:
  // what fails here is damage in the book (an index page written back as it
  // was saves earlier included), and a backup never keeps it (nor lets it
  // push good archives out): every archive kept can be restored.
  void Check() {
    plat::db::IndexAgreement agreement;
    try {
      plat::db::CheckDatabaseFile(m_staged, data::DatabasePassword(), data::DataFileTables(),
                                  plat::db::CheckDepth::Integrity, &agreement, &m_sums);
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
      // The streamed bytes' checksum, from the pages the check read of the copy.
      const qint64 head = std::min(kHeadBytes, m_facts.bytes);
      m_writer.WriteStoredHead(FileHead(m_staged, head), m_sums.Checksum(m_staged, head, m_facts.bytes));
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
    m_writer.AddStoredWithLaterHead(m_name, copy.handle(), size, kHeadBytes, m_stamp, ready, true);
  }

  plat::archive::ZipStreamWriter& m_writer;
  QString m_staged;
  QString m_name;
  qint64 m_stamp;
  plat::db::SnapshotFacts m_facts;
  StagedCopySums m_sums;
  std::future<void> m_streaming;
};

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
  if (plat::fs::DirectoryExists(print)) {
    KeepStagedPrivate(print);
    plat::archive::AddFolderContents(writer, print, QStringLiteral("Print/"));
  }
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

std::function<bool()> SetStagingBesideArchiveHook(std::function<bool()> hook) {
  std::function<bool()> previous = std::move(BesideArchiveHook());
  BesideArchiveHook() = std::move(hook);
  return previous;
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
  const StagingPlace place(job.archivePath);
  const QString& staging = place.Folder();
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
