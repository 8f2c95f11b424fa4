#include "book/BookCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "book/BookDamage.h"
#include "core/ErrorLog.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/BookHolders.h"
#include "platform/db/BookLock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexAgreement.h"
#include "platform/db/KeptLog.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/LogCopiedIn.h"
#include "platform/db/OnePassCheck.h"
#include "platform/db/RawHandle.h"
#include "platform/db/ReadHold.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/FileIdentity.h"

namespace data {
namespace {

// The page checks running now, and the request that they end early: a
// restore, a compaction or the data initialisation needs the file alone.
// The request is counted: one caller done with it leaves it standing for
// another still waiting.
std::atomic<int> g_pageChecks{0};
std::atomic<int> g_pageChecksStop{0};

// The file the start checked whole (a book not yet in WAL mode), until the
// upgrade step asks (an inode is given to a new file once the old one is
// gone: the note does not outlive the start).
std::mutex g_checkedWholeMutex;
std::optional<plat::fs::FileIdentity> g_checkedWhole;

void NoteCheckedWhole(const std::optional<plat::fs::FileIdentity>& file) {
  const std::lock_guard<std::mutex> lock(g_checkedWholeMutex);
  g_checkedWhole = file;
}

struct PageCheckBooking {
  PageCheckBooking() { ++g_pageChecks; }
  ~PageCheckBooking() { --g_pageChecks; }
};

// Ends the running page checks; false when one is still running after `wait`.
bool EndPageChecks(std::chrono::milliseconds wait) {
  ++g_pageChecksStop;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (g_pageChecks > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  --g_pageChecksStop;
  return g_pageChecks == 0;
}

// What a look at the book compares before and after: which file has the
// name, and its length.
struct LookedAt {
  std::optional<plat::fs::FileIdentity> file;
  qint64 size = -1;
  bool operator==(const LookedAt&) const = default;
};

LookedAt LookAt(const QString& path) { return {plat::fs::IdentityAt(path), QFileInfo(path).size()}; }

bool InWalMode(const QString& path, const QByteArray& password) {
  plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly));
  return plat::db::QueryScalarText(db.get(), "PRAGMA journal_mode")
             .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// Holds the book for the start's look. A write lock on it is a replacement
// in another program, or the moment of a commit in rollback-journal mode,
// which is waited out as BookReplacedElsewhere waits it out. 0 when held (or
// when the file system holds no such locks), else who holds it.
qint64 HoldForTheLook(plat::db::ReadHold& hold, const QString& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  qint64 holder = hold.Take(path);
  while (holder != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holder = hold.Take(path);
  }
  return holder;
}

const QString kInUseText = QStringLiteral("数据文件正在使用中，请稍后再试！");

// A holder of unknown process id (-1: a start's hold of the book for its
// check, see plat::db::ReadHold) is named without one.
QString HeldText(qint64 holder) {
  if (holder == 0) return QString();
  const QString who = holder > 0 ? QStringLiteral("（进程号 %1）").arg(holder) : QString();
  return QStringLiteral("数据文件正被另一个运行中的程序使用") + who +
         QStringLiteral("，请先关闭该程序后再试！");
}

}  // namespace

QString DamagedDataFileText(const QString& cause) {
  return kDamagedAtStart + QStringLiteral("\n") + DescribeBookDamage(cause).what + QStringLiteral("！");
}

QString DamagedBookRefusal() { return DamagedBookRefusal(BookDamage()); }

QString DamagedBookRefusal(const BookDamage& damage) {
  // What the check found is named as its notice names it.
  if (damage.what.isEmpty())
    return QStringLiteral("数据文件已损坏，本软件不再保存数据！") + DamageWayOutAfterLogin(damage);
  return QStringLiteral("数据文件已损坏：") + damage.what + QStringLiteral("。本软件不再保存数据！") +
         DamageWayOutAfterLogin(damage);
}

QString BookFaultCause(const std::exception& failure) {
  const QString refused = plat::db::WritesRefused(DataFilePath());
  if (!refused.isEmpty()) return refused;
  if (!plat::db::IsDamagedFileError(failure)) return QString();
  const BookDamage damage = DescribeBookDamage(core::ExceptionText(failure));
  return QStringLiteral("数据文件已损坏：") + damage.what + QStringLiteral("。") +
         DamageWayOutAfterLogin(damage);
}

QString DataFileStartFailure(bool& damaged, bool* busy) {
  damaged = false;
  if (busy) *busy = false;
  const QString path = DataFilePath();
  // The engine opens the log of a WAL file even for reading: a refused file
  // is left as it was found, without side files it did not have.
  const QString wal = path + QStringLiteral("-wal");
  const QString shm = path + QStringLiteral("-shm");
  const bool hadWal = QFile::exists(wal);
  const bool hadShm = QFile::exists(shm);
  // A log longer than its header holds frames of an earlier run (its file
  // may not hold them): until a check shows the book sound, nothing of this
  // program copies that log into the file, which may be a damaged one.
  constexpr qint64 kLogHeaderBytes = 32;
  if (QFileInfo(wal).size() > kLogHeaderBytes) {
    plat::db::KeepLogOut(path);
  } else {
    plat::db::LetLogIn(path);
  }
  // A -journal beside the book is a write cut short (a kill while a book was
  // switched to WAL, or in a save of rollback-journal mode). A read-only handle
  // cannot roll it back, so it is the engine's to roll back on a read-write
  // handle, under its exclusive lock, as it applies a -wal; what the file then
  // is, the look below says.
  if (QFile::exists(path + QStringLiteral("-journal"))) {
    try {
      plat::db::CloseHandle(plat::db::OpenKeyedHandle(path, DatabasePassword(), plat::db::OpenMode::ReadWrite,
                                                      DataFileTables()));
    } catch (const std::exception&) {
      // A book that cannot be opened so fails the look below, which tells why.
    }
  }
  NoteCheckedWhole(std::nullopt);
  // The book is held from here to the end of the look: a restore or a
  // compaction in another program cannot put its file in place while the
  // length is compared with the header, which would then come from two files.
  plat::db::ReadHold hold;
  if (const qint64 holder = HoldForTheLook(hold, path)) {
    if (busy) *busy = true;
    return QStringLiteral("the data file is being replaced by another program (%1)").arg(holder);
  }
  const LookedAt before = LookAt(path);
  try {
    const QByteArray password = DatabasePassword();
    plat::db::CheckDatabaseFile(path, password, DataFileTables(), plat::db::CheckDepth::Length);
    // The first read-write open switches a book in rollback-journal mode (an
    // earlier version's) to WAL, which writes its first page: such a book is
    // read whole first, so that a damaged one is refused as it is.
    if (!InWalMode(path, password)) {
      plat::db::CheckDatabaseFile(path, password, DataFileTables(), plat::db::CheckDepth::Integrity);
      NoteCheckedWhole(before.file);
    }
    return QString();
  } catch (const std::exception& e) {
    const QString text = core::ExceptionText(e);
    // A program that replaced or rewrote the book without the hold: the file
    // looked at is no longer the one at the name, and says nothing of it.
    if (LookAt(path) != before) {
      if (busy) *busy = true;
      return QStringLiteral("the data file changed while it was looked at: ") + text;
    }
    damaged = plat::db::IsDamagedFileError(e);
    if (busy) *busy = plat::db::IsBusyError(e);
    if (!hadWal && QFileInfo(wal).size() == 0) QFile::remove(wal);
    if (!hadShm) QFile::remove(shm);
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
  }
}

bool TakeStartsWholeCheck() {
  const std::lock_guard<std::mutex> lock(g_checkedWholeMutex);
  const bool same = g_checkedWhole && g_checkedWhole == plat::fs::IdentityAt(DataFilePath());
  g_checkedWhole.reset();
  return same;
}

QString CheckDataFilePages(const std::function<bool()>& stop) {
  QByteArray password;
  try {
    password = DatabasePassword();
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("Main_10003"), core::ExceptionText(e));
    return QString();
  }
  return CheckDataFilePages(DataFilePath(), password, stop);
}

namespace {
// A read transaction on the check's handle (it keeps every checkpoint out
// of the file while it lasts).
bool BeginRead(sqlite3* db) {
  return sqlite3_exec(db, "BEGIN; SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, nullptr) ==
         SQLITE_OK;
}

// What one pass over the book's file found. The pass reads the file alone,
// so it runs only where the file holds all the book shows (its log copied
// in); anything it finds amiss is read again by the engine's check, which
// names it (what the engine never writes, `damage`, stands whatever that
// check finds). A log the book was found with at the start is not copied
// in, nor that of a book that takes no writes: the engine reads the book
// through it, and the file stays as it was until a restore or a repair.
plat::db::OnePass CheckedInOnePass(sqlite3* db, const QString& path, const QByteArray& password, int workers,
                                   const std::function<bool()>& stopped, QString& damage) {
  bool whole = BeginRead(db) && plat::db::LogCopiedIn(db);
  if (!whole && !plat::db::LogKeptOut(path)) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    whole = plat::db::CopyLogIn(path, password) && BeginRead(db) && plat::db::LogCopiedIn(db);
  }
  const plat::db::OnePass pass = whole ? plat::db::OnePassCheck(db, path, password, workers, stopped, &damage)
                                       : plat::db::OnePass::NotShown;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return pass;
}
}  // namespace

QStringList CheckedBookVerdict(sqlite3* db, const QString& path, const QByteArray& password,
                               const std::function<bool()>& stop, int workers, int& rc,
                               plat::db::IndexAgreement& agreement) {
  rc = SQLITE_OK;
  QString damage;
  const plat::db::OnePass pass = CheckedInOnePass(db, path, password, workers, stop, damage);
  if (pass == plat::db::OnePass::Sound) return {QStringLiteral("ok")};
  if (pass == plat::db::OnePass::Stopped) {
    rc = SQLITE_INTERRUPT;
    return {QStringLiteral("interrupted")};
  }
  // Indexes are compared with their tables too: a page written back as it
  // was saves earlier (a lost write) reads and walks as sound. Rows an
  // index lists that its table lost are told apart from damage of the
  // indexes alone.
  QStringList lines = plat::db::PageCheckVerdict(db, plat::db::CheckDepth::Integrity, rc, &agreement);
  if (!damage.isEmpty() && rc == SQLITE_OK) {
    if (lines == QStringList{QStringLiteral("ok")}) lines.clear();
    lines << damage;
  }
  return lines;
}

QString CheckDataFilePages(const QString& path, const QByteArray& password,
                           const std::function<bool()>& stop) {
  const PageCheckBooking booking;
  const std::function<bool()> stopped = [&stop] { return g_pageChecksStop > 0 || (stop && stop()); };
  QString verdict;
  plat::db::IndexAgreement agreement;
  try {
    plat::db::UniqueHandle db(
        plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly, DataFileTables()));
    sqlite3_progress_handler(
        db.get(), 1000, [](void* arg) { return (*static_cast<const std::function<bool()>*>(arg))() ? 1 : 0; },
        const_cast<std::function<bool()>*>(&stopped));
    int rc = SQLITE_OK;
    // On one core, beside the operator's work.
    verdict = CheckedBookVerdict(db.get(), path, password, stopped, 1, rc, agreement).join(QLatin1Char('\n'));
    if ((rc & 0xff) == SQLITE_INTERRUPT) return QString();
    if (rc != SQLITE_OK && plat::db::CheckStoppedOutsideFile(rc)) {
      core::WriteErrorLog(QStringLiteral("Main_10003"), verdict);
      return QString();
    }
  } catch (const std::exception& e) {
    verdict = core::ExceptionText(e);
    if (!plat::db::IsDamagedFileError(e)) {
      core::WriteErrorLog(QStringLiteral("Main_10003"), verdict);
      return QString();
    }
  }
  // A check asked to end answers nothing, whatever it had found by then.
  if (stopped()) return QString();
  if (verdict == QStringLiteral("ok")) {
    // The book found with a log is sound: later steps may copy its log in.
    plat::db::LetLogIn(path);
    return QString();
  }
  return RefuseDamagedBook(path, verdict, agreement);
}

QString RefuseDamagedBook(const QString& path, const QString& verdict,
                          const plat::db::IndexAgreement& agreement) {
  const BookDamage damage = LogBookDamage(QStringLiteral("Main_10003"), verdict, agreement, path);
  plat::db::RefuseWrites(path, DamagedBookRefusal(damage));
  return QStringLiteral("数据检查发现数据文件已损坏：") + damage.what + QStringLiteral("。\n") +
         DamageWayOutAfterLogin(damage) + QStringLiteral("\n在恢复或修复之前，本软件不再保存任何数据！");
}

QString DataFileInUse(std::chrono::milliseconds wait) {
  if (!EndPageChecks(wait) || !plat::db::ConnectionPool::instance().CloseAll(wait)) {
    return kInUseText;
  }
  return HeldByAnotherProgram();
}

QString HeldByAnotherProgram() { return HeldText(plat::db::OtherProcessHolding(DataFilePath())); }

QString HeldByProgramText(qint64 holder) { return HeldText(holder); }

QString TakeDataFile(std::chrono::milliseconds wait, plat::db::BookLock& lock, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  if (!EndPageChecks(wait) || !plat::db::ConnectionPool::instance().CloseAll(wait)) {
    return kInUseText;
  }
  const qint64 holder = lock.Take(DataFilePath());
  if (heldElsewhere) *heldElsewhere = holder != 0;
  return HeldText(holder);
}

}  // namespace data
