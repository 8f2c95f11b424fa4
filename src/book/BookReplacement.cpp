#include "book/BookReplacement.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <thread>

#include "book/BookCheck.h"
#include "book/CompactionFiles.h"
#include "book/ReplacementJournal.h"
#include "core/ErrorLog.h"
#include "data/ConnectionDefinitions.h"
#include "platform/base/Clock.h"
#include "platform/db/BookHolders.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/fs/Durable.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace data {

// What tells a file and a write to it apart: its identity, length and last
// change. Outside the file's unnamed namespace: BookReplacement::Stamp holds one.
struct BookFileStamp {
  plat::fs::FileIdentity file;
  off_t size = -1;
  qint64 changedNs = 0;
  bool operator==(const BookFileStamp&) const = default;
};
using FileStamp = BookFileStamp;

namespace {

const QString kReplacementLogCode = QStringLiteral("ReplaceBook_10000");
const QString kSettingAsideText = QStringLiteral("正在保留原数据文件......");

// What each kind of replacement is called: the mark of its kept book's
// name, its step in the journal and the command the operator pressed.
struct KindNames {
  const char* mark;
  const char* step;
  const char* command;
};

KindNames NamesOf(KeepReplaced kind) {
  switch (kind) {
    case KeepReplaced::Damaged:
      return {".损坏_", "damaged", "恢复数据"};
    case KeepReplaced::Restore:
      return {".恢复前_", "restore", "恢复数据"};
    case KeepReplaced::Repair:
      return {".修复前_", "repair", "修复数据"};
    case KeepReplaced::No:
      break;
  }
  return {"", "compaction", "压缩数据"};
}

QString KindMark(KeepReplaced kind) { return QString::fromUtf8(NamesOf(kind).mark); }

// "<data file>.<mark>_<yyyymmddhhmmss>", the stamp read back for the order.
const QRegularExpression& KeptNamePattern() {
  static const QRegularExpression pattern(QStringLiteral("\\.(?:损坏|恢复前|修复前)_(\\d{14})$"));
  return pattern;
}

bool BookFileExists(const QString& path) { return QFile::exists(path); }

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

// The step a journal names for what a replacement keeps.
QString StepName(KeepReplaced keep) { return QString::fromUtf8(NamesOf(keep).step); }

// A size in MB with one decimal, rounded up for what is needed and down for
// what is free, so that the two never read as if the space were enough.
QString MegaBytes(qint64 bytes, bool up) {
  constexpr double kTenth = 1024.0 * 1024.0 / 10;
  const double tenths = up ? std::ceil(double(bytes) / kTenth) : std::floor(double(bytes) / kTenth);
  return QString::number(tenths / 10, 'f', 1);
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

QString ReplacementCommand(KeepReplaced keep) { return QString::fromUtf8(NamesOf(keep).command); }

QString StepUndoneText(const QString& command, bool changedBefore) {
  if (command.isEmpty()) return QString();
  return QStringLiteral("上次的【") + command +
         (changedBefore ? QStringLiteral("】没有压缩数据文件，其余已完成！")
                        : QStringLiteral("】没有完成，数据文件未作改动！"));
}

QString StepDoneText(const QString& command, const QString& kept, bool damaged) {
  if (command.isEmpty()) return QString();
  const QString done = QStringLiteral("上次的【") + command + QStringLiteral("】已完成");
  if (kept.isEmpty()) return done + QStringLiteral("！");
  return done + QStringLiteral("，") +
         KeptBookText(kept, 0, damaged ? QStringLiteral("损坏的数据文件") : QStringLiteral("原数据文件"));
}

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

bool IsKeptBookName(const QString& fileName) {
  const QString data = QFileInfo(DataFilePath()).fileName();
  return fileName.startsWith(data + QLatin1Char('.')) && !fileName.contains(QLatin1Char('/')) &&
         KeptNamePattern().match(fileName).hasMatch();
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

QString RoomShortfall(const QString& what, qint64 needed) {
  const qint64 free = DataFolderFreeBytes();
  if (free < 0 || needed <= free) return QString();
  return QStringLiteral("磁盘空间不足：") + what +
         QStringLiteral("需要 %1 MB，可用 %2 MB！").arg(MegaBytes(needed, true), MegaBytes(free, false));
}

qint64 DataFolderFreeBytes() { return FreeSpaceOf(DataFilePath()); }

qint64 SetAsideBytes() {
  const QFileInfo book(DataFilePath());
  if (!book.exists() || HardLinksMade(book.absolutePath())) return 0;
  return book.size();
}

qint64 LiveBookBytes(sqlite3* db) {
  const qint64 pages = plat::db::QueryScalarText(db, "PRAGMA main.page_count").toLongLong() -
                       plat::db::QueryScalarText(db, "PRAGMA main.freelist_count").toLongLong();
  return pages * plat::db::QueryScalarText(db, "PRAGMA main.page_size").toLongLong();
}

struct BookReplacement::Stamp {
  FileStamp file;
};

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

void BookReplacement::LookLeft() {
  if (m_leftStamp) m_leftStamp->file = StampAt(DataFilePath());
}

QString BookReplacement::Look(const std::function<void()>& look) {
  const QString path = DataFilePath();
  m_leftStamp = std::make_shared<Stamp>();
  try {
    look();
  } catch (...) {
    m_leftStamp.reset();
    // The look's handles let the hold go with their close: the caller's
    // clean-up runs held, or knows it is not.
    try {
      if (!TakeAgain().isEmpty()) m_lock.Release();
    } catch (...) {
      m_lock.Release();
    }
    throw;
  }
  // Stamped as the look left the file; at once after the last handle's close
  // when the look did not say: nothing of this program touches the book
  // between the stamp and the hold.
  const FileStamp looked = m_leftStamp->file.size >= 0 ? m_leftStamp->file : StampAt(path);
  m_leftStamp.reset();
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

bool BookReplacement::Fail(ReplacementFailure failure, int error) {
  m_failure = failure;
  m_failureError = error;
  return false;
}

bool BookReplacement::Replace(const BookReplacementPlan& plan) {
  const auto stage = [&plan](ReplacementStage s) {
    if (plan.onStage) plan.onStage(s);
  };
  m_failure = ReplacementFailure::None;
  m_failureError = 0;
  m_keptAs.clear();
  m_removedOlder = 0;
  const QString dataPath = DataFilePath();
  if (!BookFileExists(plan.newFile)) return Fail(ReplacementFailure::NewFileGone, 0);
  const bool bookThere = BookFileExists(dataPath);
  // The replaced book's second name: its kept name at once when it is kept,
  // so that no moment has the new file at the book's name and the old one
  // only under a work file's name.
  QString aside;
  if (bookThere) {
    if (plan.keep == KeepReplaced::No) {
      aside = SetAsidePath();
    } else {
      const QDateTime now = plan.keptAt.isValid() ? plan.keptAt : plat::Clock::Now();
      aside = KeptBookPath(plan.keep, now);
      // Two steps within one second: the second keeps its own.
      for (int n = 1; BookFileExists(aside) && n < 100; ++n) aside = KeptBookPath(plan.keep, now.addSecs(n));
    }
  }
  const QString command = !plan.told               ? QString()
                          : plan.command.isEmpty() ? ReplacementCommand(plan.keep)
                                                   : plan.command;
  if (!WriteReplacementJournal({StepName(plan.keep), bookThere ? QFileInfo(aside).fileName() : QString(),
                                NewFileMarkOf(plan.newFile), command, plan.changedBefore})) {
    return Fail(ReplacementFailure::Journal, errno);
  }
  const SetAsideProgress copied =
      plan.progress ? SetAsideProgress([&plan](int permille) { plan.progress(kSettingAsideText, permille); })
                    : SetAsideProgress();
  if (bookThere && !data::SetAside(dataPath, aside, m_lock.Fd(), copied)) {
    const int error = errno;
    RemoveReplacementJournal();
    return Fail(ReplacementFailure::SetAside, error);
  }
  stage(ReplacementStage::SetAside);
  // The old book's log files go (a log left beside a new file would be
  // applied to it); a damaged book's log may hold rows its file does not: it
  // goes with the kept copy.
  const QString wal = dataPath + QStringLiteral("-wal");
  QString movedWal;
  if (bookThere && plan.keep != KeepReplaced::No && QFileInfo(wal).size() > 0) {
    const QString asideWal = aside + QStringLiteral("-wal");
    QFile::remove(asideWal);
    // A log that cannot go with the kept copy stays with the book, which is then not replaced.
    if (::rename(QFile::encodeName(wal).constData(), QFile::encodeName(asideWal).constData()) != 0) {
      const int error = errno;
      RemoveDatabaseFile(aside);
      RemoveReplacementJournal();
      return Fail(ReplacementFailure::SetAside, error);
    }
    movedWal = asideWal;
  }
  RemoveDatabaseSideFiles(dataPath);
  stage(ReplacementStage::SideFilesCleared);
  errno = 0;
  if (!(plan.move ? plan.move(plan.newFile, dataPath) : ReplaceFile(plan.newFile, dataPath))) {
    const int error = errno;
    const bool gone = !BookFileExists(plan.newFile);
    if (!movedWal.isEmpty()) QFile::rename(movedWal, wal);
    if (bookThere) RemoveDatabaseFile(aside);
    RemoveReplacementJournal();
    return Fail(gone ? ReplacementFailure::NewFileGone : ReplacementFailure::Move, error);
  }
  stage(ReplacementStage::Replaced);
  if (bookThere && plan.keep == KeepReplaced::No) {
    RemoveDatabaseFile(aside);
  } else if (bookThere) {
    m_keptAs = aside;
    core::WriteErrorLog(kReplacementLogCode, QStringLiteral("the replaced book is kept as ") + aside);
    m_removedOlder = PruneKeptBooks(aside);
  }
  // The step's mark says it was done before the journal, which says so
  // until then, goes: killed before its answer, the next start tells it.
  if (!command.isEmpty()) UpdateStepMark(StepDoneText(command, m_keptAs, plan.keep == KeepReplaced::Damaged));
  RemoveReplacementJournal();
  stage(ReplacementStage::Finished);
  return true;
}

bool BookReplacement::PutInPlace(const QString& from) {
  if (!BookFileExists(from)) return false;
  RemoveDatabaseSideFiles(DataFilePath());
  return ReplaceFile(from, DataFilePath());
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
