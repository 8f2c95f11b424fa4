#include "platform/db/Snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeptDescriptors.h"
#include "platform/db/KeptLog.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriterGate.h"
#include "platform/fs/WriteFailure.h"

namespace plat::db {
namespace {

void RemoveFileAndJournal(const QString& path) {
  QFile::remove(path);
  QFile::remove(path + QStringLiteral("-journal"));
  QFile::remove(path + QStringLiteral("-wal"));
  QFile::remove(path + QStringLiteral("-shm"));
}

[[noreturn]] void CopyFailed(const QString& from, const QString& to) {
  const int code = errno;
  throw DbError(
      QStringLiteral("cannot copy %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(code))),
      0,
      code == 0 ? QStringLiteral("无法复制数据文件！")
                : QStringLiteral("无法复制数据文件：%1！").arg(fs::WriteFailureCause(code)));
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The copy goes in steps of this size, so that a reader can follow it.
constexpr qint64 kCopyStep = 16LL << 20;

// Opens the new, empty file `to`. Into a new file, never one truncated: the
// file system writes a file that was truncated to nothing and written again
// out to the disk when it is closed, and a copy is meant to live in memory
// only until it is removed. A reader may have opened it already.
int OpenEmptyTarget(const QString& from, const QString& to) {
  const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  struct stat target {};
  if (fd < 0) CopyFailed(from, to);
  if (::fstat(fd, &target) != 0 || target.st_size != 0) {
    const int error = target.st_size != 0 ? EEXIST : errno;
    ::close(fd);
    errno = error;
    CopyFailed(from, to);
  }
  return fd;
}

void WriteAll(int fd, const char* data, qint64 n, const QString& from, const QString& to) {
  for (qint64 written = 0; written < n;) {
    const ssize_t w = ::write(fd, data + written, size_t(n - written));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) CopyFailed(from, to);
    written += w;
  }
}

void CloseTarget(Fd& out, const QString& from, const QString& to) {
  const int fd = std::exchange(out.fd, -1);
  if (::close(fd) != 0) CopyFailed(from, to);
}

// Copies the whole data file `from` into the new file `to` and returns its
// size, reading through the kept descriptor of `from`. `progress`, when
// given, follows the bytes in place. The kernel copies the bytes (they need
// not pass through this process); the copy is not flushed to the disk: it is
// a staging file, read again at once.
qint64 CopyFileBytes(const QString& from, const QString& to, std::atomic<qint64>* progress = nullptr) {
  const KeptFile kept = KeptDescriptor(from);  // held until the copy is done
  const int in = kept.Fd();
  if (in < 0) CopyFailed(from, to);
  struct stat st {};
  if (::fstat(in, &st) != 0) CopyFailed(from, to);
  Fd out{OpenEmptyTarget(from, to)};
  const qint64 size = st.st_size;
  loff_t done = 0;
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (done < size) {
    ssize_t n = -1;
    if (kernelCopy) {
      loff_t at = done;
      n = ::copy_file_range(in, &at, out.fd, nullptr, size_t(std::min<qint64>(size - done, kCopyStep)), 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopy = false;  // not between these file systems: copy through a buffer
        continue;
      }
    } else {
      buffer.resize(1 << 20);
      n = ::pread(in, buffer.data(), size_t(std::min<qint64>(size - done, qint64(buffer.size()))), done);
      if (n > 0) WriteAll(out.fd, buffer.data(), n, from, to);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) CopyFailed(from, to);
    if (n == 0) {
      errno = EIO;  // shorter than it was: the file changed under the lock
      CopyFailed(from, to);
    }
    done += n;
    if (progress) progress->store(done);
  }
  CloseTarget(out, from, to);
  return size;
}

// The engine's own handle on the log of `db` (open while `db` is in a
// transaction), or null.
sqlite3_file* LogHandle(sqlite3* db) {
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK) return nullptr;
  return log != nullptr && log->pMethods != nullptr ? log : nullptr;
}

qint64 LogSize(sqlite3_file* log) {
  sqlite3_int64 size = 0;
  if (log == nullptr || log->pMethods->xFileSize(log, &size) != SQLITE_OK) return 0;
  return size;
}

// Copies the log through the engine's handle on it into the new file `to`:
// the log is opened and closed by the engine alone.
void CopyLogBytes(sqlite3_file* log, const QString& from, const QString& to) {
  const qint64 size = LogSize(log);
  Fd out{OpenEmptyTarget(from, to)};
  std::vector<char> buffer(1 << 20);
  for (qint64 done = 0; done < size;) {
    const int n = int(std::min<qint64>(size - done, qint64(buffer.size())));
    if (log->pMethods->xRead(log, buffer.data(), n, done) != SQLITE_OK) {
      errno = EIO;
      CopyFailed(from, to);
    }
    WriteAll(out.fd, buffer.data(), n, from, to);
    done += n;
  }
  CloseTarget(out, from, to);
}

// Moves what the log holds into the data file. True when every committed
// frame is in the file afterwards; false while a reader still needs older
// pages (the passive mode never waits and never holds writers back), and
// for a book whose log stays out of it (KeptLog.h: the log is copied with it).
bool CheckpointEverything(sqlite3* db) {
  int logFrames = 0;
  int copiedFrames = 0;
  const int rc = CheckpointBook(db, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  if (rc == SQLITE_BUSY) return false;      // another checkpoint is running
  if (rc == SQLITE_READONLY) return false;  // the log stays out of the file
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, QStringLiteral("checkpoint"));
  return logFrames <= 0 || copiedFrames == logFrames;
}

// Applies a copied log to the copy, turns it into a file of its own (journal
// mode DELETE: only its first page is written again) and reads its schema
// with the key. Nothing is flushed: the copy is read again at once, and a
// crash loses only a staging file.
void SettleCopy(const QString& path, const ConnectionPool::DefinitionInfo& info) {
  sqlite3* db = OpenKeyedHandle(path, info.password, OpenMode::ReadWrite, info.requiredTables);
  try {
    ExecDirect(db, "PRAGMA synchronous=OFF");
    if (QueryScalarText(db, "PRAGMA journal_mode=DELETE")
            .compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
      throw DbError(QStringLiteral("cannot leave WAL mode (%1)").arg(path));
    }
  } catch (...) {
    CloseHandle(db);
    throw;
  }
  CloseHandle(db);
  if (QFile::exists(path + QStringLiteral("-wal"))) {
    throw DbError(QStringLiteral("a log is left beside the copy (%1)").arg(path));
  }
  QFile::remove(path + QStringLiteral("-shm"));
}

// Starts a read transaction on `db` while the write lock is held: its view
// is every frame committed so far, and while it lasts no checkpoint writes
// into the data file a frame this view does not hold (nor is the log
// restarted, unless the view is the file alone). When every committed frame
// is in the file, the file stays as it is until the transaction ends; else
// the pages a checkpoint writes meanwhile are all in the log as it is now.
// Writers commit meanwhile, into the log. False, with no transaction, when
// the engine would have had to wait for it.
bool HoldFileStill(sqlite3* db) {
  sqlite3_busy_timeout(db, 0);
  bool held = false;
  try {
    ExecDirect(db, "BEGIN");
    QueryScalarText(db, "SELECT count(*) FROM sqlite_master");  // the read lock is taken by the first read
    held = true;
  } catch (const DbError&) {
    // No view: the file is copied under the write lock instead.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_busy_timeout(db, int(kBusyLimit.count()));
  return held;
}

CopyingHook& TheCopyingHook() {
  static CopyingHook hook;
  return hook;
}

// Copies the data file, announcing the copy first when asked.
qint64 CopyAnnounced(const QString& from, const QString& to, const Copied& copied, SnapshotFacts& facts) {
  if (!copied) return CopyFileBytes(from, to);
  // Without a log to apply, settling rewrites the first page and nothing
  // else: the reader may follow the copy as it is made.
  const KeptFile kept = KeptDescriptor(from);
  const int in = kept.Fd();
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) CopyFailed(from, to);
  const qint64 size = st.st_size;
  auto progress = std::make_shared<std::atomic<qint64>>(0);
  copied(size, progress);
  facts.announced = true;
  try {
    const qint64 bytes = CopyFileBytes(from, to, progress.get());
    if (bytes != size) throw DbError(QStringLiteral("%1 changed while it was copied").arg(from));
    return bytes;
  } catch (...) {
    progress->store(-1);
    throw;
  }
}

}  // namespace

CopyingHook SetCopyingHook(CopyingHook hook) {
  CopyingHook previous = std::move(TheCopyingHook());
  TheCopyingHook() = std::move(hook);
  return previous;
}

SnapshotFacts SnapshotDatabase(const QString& defName, const QString& destPath, const Copied& copied) {
  const ConnectionPool::DefinitionInfo info = ConnectionPool::instance().Describe(defName);
  RemoveFileAndJournal(destPath);
  // The file is made here so that a folder that cannot take it is named plainly.
  QFile empty(destPath);
  if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw DbError(QStringLiteral("cannot create %1: %2").arg(destPath, empty.errorString()));
  }
  empty.close();

  SnapshotFacts facts;
  try {
    // A raw copy of a file in WAL mode is consistent while no page of it
    // changes and every committed frame of the view copied is in the file,
    // or the log is copied with it. The write lock (BEGIN IMMEDIATE) keeps
    // writers out for a moment: they wait (at the writer gate, or on their
    // busy timeout) and go on once it is released. Under it the last frames
    // are checkpointed, the log is copied when a reader elsewhere kept frames
    // from the checkpoint, and a read transaction is started that holds the
    // file still (HoldFileStill); the lock is then released and the file
    // copied while the writers commit into the log. The pages a checkpoint
    // writes into the file meanwhile are in the copied log, which is applied
    // to the copy. When no view can be held, the file is copied under the
    // lock: no frame is added to the log and the log is never restarted
    // meanwhile, so the two belong together.
    Connection holder(defName);
    Connection still(defName);
    sqlite3* const holderDb = holder.Handle();  // opened (keyed) before writers are held back
    CheckpointEverything(still.Handle());       // most of the log, before writers are held back
    QElapsedTimer held;
    bool heldStill = false;
    {
      // Writers of this process that start meanwhile wait behind the lock
      // (WriterGate.h): its turn comes however busy they are.
      WriterGate::Priority first(defName);
      WriterGate::BeginPolling(holderDb, kBusyLimit);
      held.start();
      const bool fileIsWhole = CheckpointEverything(still.Handle());
      sqlite3_file* log = LogHandle(holderDb);
      facts.logCopied = !fileIsWhole && LogSize(log) > 0;
      if (facts.logCopied)
        CopyLogBytes(log, info.path + QStringLiteral("-wal"), destPath + QStringLiteral("-wal"));
      heldStill = HoldFileStill(still.Handle());
      if (!heldStill) {
        facts.bytes = facts.logCopied ? CopyFileBytes(info.path, destPath)
                                      : CopyAnnounced(info.path, destPath, copied, facts);
      }
      holder.Rollback();
    }
    facts.lockHeldMs = double(held.nsecsElapsed()) / 1e6;
    if (heldStill) {
      if (TheCopyingHook()) TheCopyingHook()();
      facts.bytes = facts.logCopied ? CopyFileBytes(info.path, destPath)
                                    : CopyAnnounced(info.path, destPath, copied, facts);
      still.Rollback();
    }
    SettleCopy(destPath, info);
  } catch (...) {
    RemoveFileAndJournal(destPath);
    throw;
  }
  return facts;
}

}  // namespace plat::db
