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
#include <vector>

#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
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

// Copies the whole file `from` into the new file `to` and returns its size.
// `progress`, when given, follows the bytes in place.
// The kernel copies the bytes (they need not pass through this process); the
// copy is not flushed to the disk: it is a staging file, read again at once.
qint64 CopyFileBytes(const QString& from, const QString& to, std::atomic<qint64>* progress = nullptr) {
  Fd in{::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) CopyFailed(from, to);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) CopyFailed(from, to);
  // Into a new, empty file, never one truncated: the file system writes a
  // file that was truncated to nothing and written again out to the disk
  // when it is closed, and this copy is meant to live in memory only until
  // it is removed. A reader may have opened it already.
  Fd out{::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)};
  struct stat target {};
  if (out.fd < 0 || ::fstat(out.fd, &target) != 0) CopyFailed(from, to);
  if (target.st_size != 0) {
    errno = EEXIST;
    CopyFailed(from, to);
  }
  const qint64 size = st.st_size;
  qint64 done = 0;
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (done < size) {
    ssize_t n = -1;
    if (kernelCopy) {
      n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t(std::min(size - done, kCopyStep)), 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopy = false;  // not between these file systems: copy through a buffer
        continue;
      }
    } else {
      buffer.resize(1 << 20);
      n = ::read(in.fd, buffer.data(), buffer.size());
      for (ssize_t written = 0; n > 0 && written < n;) {
        const ssize_t w = ::write(out.fd, buffer.data() + written, size_t(n - written));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) CopyFailed(from, to);
        written += w;
      }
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
  if (::close(out.fd) != 0) {
    out.fd = -1;
    CopyFailed(from, to);
  }
  out.fd = -1;
  return size;
}

qint64 FileSize(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// Moves what the log holds into the data file. True when every committed
// frame is in the file afterwards; false while a reader still needs older
// pages (the passive mode never waits and never holds writers back).
bool CheckpointEverything(sqlite3* db) {
  int logFrames = 0;
  int copiedFrames = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  if (rc == SQLITE_BUSY) return false;  // another checkpoint is running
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

}  // namespace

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
    // A raw copy of a file in WAL mode is consistent only while no writer
    // commits and every committed frame is in the file, or the log is copied
    // with it. The write lock (BEGIN IMMEDIATE) keeps writers out: they wait
    // on their busy timeout and go on once it is released. Under the lock no
    // frame is added to the log and the log is never restarted, so the file
    // and the log copied one after the other belong together: a checkpoint by
    // someone else during the copy writes pages that the copied log holds too.
    Connection holder(defName);
    Connection checkpointer(defName);
    CheckpointEverything(checkpointer.Handle());  // most of the log, before writers are held back
    holder.StartTransaction();
    QElapsedTimer held;
    held.start();
    const bool fileIsWhole = CheckpointEverything(checkpointer.Handle());
    const QString log = info.path + QStringLiteral("-wal");
    facts.logCopied = !fileIsWhole && FileSize(log) > 0;
    if (copied && !facts.logCopied) {
      // Without a log to apply, settling rewrites the first page and nothing
      // else: the reader may follow the copy as it is made.
      const qint64 size = FileSize(info.path);
      auto progress = std::make_shared<std::atomic<qint64>>(0);
      copied(size, progress);
      facts.announced = true;
      try {
        facts.bytes = CopyFileBytes(info.path, destPath, progress.get());
        if (facts.bytes != size)
          throw DbError(QStringLiteral("%1 changed while it was copied").arg(info.path));
      } catch (...) {
        progress->store(-1);
        throw;
      }
    } else {
      facts.bytes = CopyFileBytes(info.path, destPath);
      if (facts.logCopied) CopyFileBytes(log, destPath + QStringLiteral("-wal"));
    }
    holder.Rollback();
    facts.lockHeldMs = double(held.nsecsElapsed()) / 1e6;
    SettleCopy(destPath, info);
  } catch (...) {
    RemoveFileAndJournal(destPath);
    throw;
  }
  return facts;
}

}  // namespace plat::db
