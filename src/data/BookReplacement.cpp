#include "data/BookReplacement.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <thread>

#include "core/ErrorLog.h"
#include "data/BookCheck.h"
#include "data/CompactionFiles.h"
#include "data/ConnectionDefinitions.h"
#include "platform/base/Clock.h"
#include "platform/db/BookHolders.h"
#include "platform/db/ConnectionPool.h"
#include "platform/fs/Durable.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace data {
namespace {

const QString kReplacementLogCode = QStringLiteral("ReplaceBook_10000");
const QString kSettingAsideText = QStringLiteral("正在保留原数据文件......");

QString KindMark(KeepReplaced kind) {
  switch (kind) {
    case KeepReplaced::Damaged:
      return QStringLiteral(".损坏_");
    case KeepReplaced::Restore:
      return QStringLiteral(".恢复前_");
    case KeepReplaced::Repair:
      return QStringLiteral(".修复前_");
    case KeepReplaced::No:
      break;
  }
  return QString();
}

// "<data file>.<mark>_<yyyymmddhhmmss>", the stamp read back for the order.
const QRegularExpression& KeptNamePattern() {
  static const QRegularExpression pattern(QStringLiteral("\\.(?:损坏|恢复前|修复前)_(\\d{14})$"));
  return pattern;
}

bool BookFileExists(const QString& path) { return QFile::exists(path); }

// What tells a file and a write to it apart: its identity, length and last change.
struct FileStamp {
  plat::fs::FileIdentity file;
  off_t size = -1;
  qint64 changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
  return {{st.st_dev, st.st_ino}, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The stamp of the file at `path`; an empty one when nothing is there.
FileStamp StampAt(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? StampOf(st) : FileStamp();
}

FileStamp StampOfOpen(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 ? StampOf(st) : FileStamp();
}

const QString kChangedMeanwhileText = QStringLiteral("数据文件正在被另一个运行中的程序改动，请稍后再试！");

// The free space of the folder holding `path`; -1 when it cannot be told.
qint64 FreeSpaceOf(const QString& path) {
  const QStorageInfo storage(QFileInfo(path).absolutePath());
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

// Removes the oldest kept books beyond the limit, and while the data folder
// has less than twice the book free; `keep` (the one just kept) always stays.
int PruneKeptBooks(const QString& keep) {
  QStringList kept = KeptBooks();
  int removed = 0;
  const qint64 book = std::max<qint64>(QFileInfo(DataFilePath()).size(), 0);
  while (!kept.isEmpty()) {
    const QString oldest = kept.last();
    if (oldest == keep) break;
    const qint64 free = FreeSpaceOf(DataFilePath());
    const bool tooMany = kept.size() > kKeptBooksLimit;
    const bool tooLittleRoom = free >= 0 && free < 2 * book;
    if (!tooMany && !tooLittleRoom) break;
    RemoveDatabaseFile(oldest);
    core::WriteErrorLog(kReplacementLogCode, QStringLiteral("an older kept book was removed: ") + oldest);
    kept.removeLast();
    ++removed;
  }
  return removed;
}

}  // namespace

QString KeptBookText(const QString& keptPath, int removedOlder, const QString& what) {
  if (keptPath.isEmpty()) return QString();
  // A word joiner between every two characters: the name the operator looks
  // for never wraps inside 【…】, however narrow the box.
  const QString name = plat::fs::ExtractFileName(keptPath);
  QString whole;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (i > 0 && !name.at(i).isLowSurrogate()) whole += QChar(0x2060);
    whole += name.at(i);
  }
  QString text = what + QStringLiteral("已保留为【") + whole + QStringLiteral("】");
  if (removedOlder > 0) {
    // Those beyond the limit went for the limit; the rest went because the
    // data folder had too little room for the next step.
    const int before = int(KeptBooks().size()) + removedOlder;
    const int forLimit = std::clamp(before - kKeptBooksLimit, 0, removedOlder);
    QString why;
    if (forLimit == removedOlder) {
      why = QStringLiteral("最多保留最近 %1 份").arg(kKeptBooksLimit);
    } else if (forLimit == 0) {
      why = QStringLiteral("磁盘空间不足");
    } else {
      why = QStringLiteral("最多保留最近 %1 份，且磁盘空间不足").arg(kKeptBooksLimit);
    }
    text += QStringLiteral("，较早保留的 %1 份已删除（%2）").arg(removedOlder).arg(why);
  }
  return text + QStringLiteral("！");
}

QString KeptBookPath(KeepReplaced kind, const QDateTime& time) {
  return DataFilePath() + KindMark(kind) + plat::rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), time);
}

QStringList KeptBooks() {
  const QFileInfo data(DataFilePath());
  QStringList found;
  QList<QPair<QString, QString>> stamped;
  for (const QFileInfo& file : QDir(data.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
    const QString name = file.fileName();
    if (!name.startsWith(data.fileName() + QLatin1Char('.'))) continue;
    const QRegularExpressionMatch m = KeptNamePattern().match(name);
    if (!m.hasMatch()) continue;
    stamped << qMakePair(m.captured(1), file.absoluteFilePath());
  }
  std::stable_sort(stamped.begin(), stamped.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& entry : stamped) found << entry.second;
  return found;
}

BookReplacement::BookReplacement(std::chrono::milliseconds waitForConnections, PoolAtTake pool)
    : m_wait(waitForConnections), m_pool(pool) {}

BookReplacement::~BookReplacement() {
  if (m_finished) return;
  try {
    Finish();
  } catch (const std::exception& e) {
    // A destructor reports and goes on; the caller that wants the error calls Finish.
    core::WriteErrorLog(kReplacementLogCode, core::ExceptionText(e));
  }
}

QString BookReplacement::Take() {
  if (m_pool == PoolAtTake::NotOpen) {
    m_holder = m_lock.Take(DataFilePath());
    m_refusal = m_holder == 0 ? BookTakeRefusal::None : BookTakeRefusal::OtherProgram;
    return HeldByProgramText(m_holder);
  }
  bool elsewhere = false;
  const QString refusal = TakeDataFile(m_wait, m_lock, &elsewhere);
  m_poolClosed = m_poolClosed || !plat::db::ConnectionPool::instance().Active();
  m_refusal = refusal.isEmpty() ? BookTakeRefusal::None
              : elsewhere       ? BookTakeRefusal::OtherProgram
                                : BookTakeRefusal::InUseHere;
  // Who it was, for the error log; the refusal's text names it too.
  m_holder = elsewhere ? plat::db::OtherProcessHolding(DataFilePath()) : 0;
  return refusal;
}

QString BookReplacement::TakeAgain() { return Take(); }

QString BookReplacement::Look(const std::function<void()>& look) {
  const QString path = DataFilePath();
  look();
  // At once after the last handle's close: nothing of this program touches
  // the book between the stamp and the hold.
  const FileStamp looked = StampAt(path);
  const QString held = TakeAgain();
  if (!held.isEmpty()) return held;
  if (StampOfOpen(m_lock.Fd()) == looked) return QString();
  m_lock.Release();
  m_refusal = BookTakeRefusal::OtherProgram;
  m_holder = -1;
  core::WriteErrorLog(kReplacementLogCode,
                      QStringLiteral("the book changed while it was looked at: ") + path);
  return kChangedMeanwhileText;
}

bool BookReplacement::SetAside(const ReplacementProgress& progress) {
  const SetAsideProgress copied =
      progress ? SetAsideProgress([&progress](int permille) { progress(kSettingAsideText, permille); })
               : SetAsideProgress();
  m_setAside = data::SetAside(DataFilePath(), SetAsidePath(), m_lock.Fd(), copied);
  return m_setAside;
}

void BookReplacement::ClearSideFiles(KeepReplaced keep) {
  if (m_sideFilesCleared) return;
  m_sideFilesCleared = true;
  const QString dataPath = DataFilePath();
  const QString wal = dataPath + QStringLiteral("-wal");
  // A damaged book's log may hold rows its file does not: it goes with the
  // kept book, under the set-aside name until that is kept.
  m_keptWal.clear();
  if (keep != KeepReplaced::No && m_setAside && QFileInfo(wal).size() > 0) {
    const QString bakWal = SetAsidePath() + QStringLiteral("-wal");
    if (QFile::exists(bakWal)) QFile::remove(bakWal);
    if (QFile::rename(wal, bakWal)) m_keptWal = bakWal;
  }
  RemoveDatabaseSideFiles(dataPath);
}

bool BookReplacement::PutInPlace(const QString& from, KeepReplaced keep, const FileMove& move) {
  const QString dataPath = DataFilePath();
  m_fromGone = !BookFileExists(from);
  if (m_fromGone) return false;
  ClearSideFiles(keep);
  if (!(move ? move(from, dataPath) : ReplaceFile(from, dataPath))) {
    m_fromGone = !BookFileExists(from);
    return false;
  }
  // A later replacement by the same owner (a step after the recovery of an
  // earlier one's files) clears the side files of the file it replaces.
  m_sideFilesCleared = false;
  return true;
}

QString BookReplacement::KeepSetAside(KeepReplaced keep, const QDateTime& stamp) {
  m_removedOlder = 0;
  const QDateTime now = stamp.isValid() ? stamp : plat::Clock::Now();
  const QString bakPath = SetAsidePath();
  if (!m_setAside) return QString();
  m_setAside = false;
  if (keep == KeepReplaced::No) {
    RemoveDatabaseFile(bakPath);
    return QString();
  }
  QString kept = KeptBookPath(keep, now);
  // Two steps within one second: the second keeps its own.
  for (int n = 1; BookFileExists(kept) && n < 100; ++n) kept = KeptBookPath(keep, now.addSecs(n));
  if (!ReplaceFile(bakPath, kept)) {
    // It stays as the work file bak, which the next start's recovery judges.
    core::WriteErrorLog(kReplacementLogCode, QStringLiteral("cannot keep the replaced book as ") + kept);
    return QString();
  }
  if (!m_keptWal.isEmpty() && !ReplaceFile(m_keptWal, kept + QStringLiteral("-wal"))) {
    core::WriteErrorLog(kReplacementLogCode, QStringLiteral("cannot keep the log of the replaced book"));
  }
  m_keptWal.clear();
  core::WriteErrorLog(kReplacementLogCode, QStringLiteral("the replaced book is kept as ") + kept);
  m_removedOlder = PruneKeptBooks(kept);
  return kept;
}

void BookReplacement::DropSetAside() {
  if (!m_setAside) return;
  m_setAside = false;
  if (!m_keptWal.isEmpty()) {
    // Back beside the book it belongs to.
    QFile::rename(m_keptWal, DataFilePath() + QStringLiteral("-wal"));
    m_keptWal.clear();
  }
  RemoveDatabaseFile(SetAsidePath());
}

void BookReplacement::Finish(bool keepOpen, bool registerAlways) {
  m_finished = true;
  // Before any handle of this program opens the book again.
  m_lock.Release();
  if (m_pool == PoolAtTake::NotOpen) return;
  if (!m_poolClosed && !registerAlways) return;
  m_poolClosed = false;
  OpenConnectionPool();
  if (keepOpen) KeepDataFileOpen();
}

qint64 BookReplacedElsewhere(std::chrono::milliseconds settle) {
  const QString path = DataFilePath();
  const auto deadline = std::chrono::steady_clock::now() + settle;
  qint64 holder = plat::db::OtherProcessHoldingForWriting(path);
  // A commit of a book in rollback-journal mode holds it so for a moment; a
  // replacement for as long as it runs.
  while (holder != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder = plat::db::OtherProcessHoldingForWriting(path);
  }
  return holder;
}

qint64 BookHeldElsewhere() { return plat::db::OtherProcessHolding(DataFilePath()); }

QString BookReplacedElsewhereText(qint64 holder) {
  const QString who = holder > 0 ? QStringLiteral("（进程号 %1）").arg(holder) : QString();
  return QStringLiteral("另一个运行中的程序") + who +
         QStringLiteral("正在恢复、压缩或修复数据文件，本软件现在不能使用它！请等该程序完成后再启动本软件！");
}

}  // namespace data
