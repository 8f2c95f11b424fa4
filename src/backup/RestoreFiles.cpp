#include "backup/RestoreFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>

#include "backup/BackupArchive.h"
#include "backup/RestoreRestart.h"
#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/CompactionRecovery.h"
#include "book/ReplacementJournal.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/KeyedHandle.h"
#include "platform/fs/Files.h"
#include "platform/fs/WriteFailure.h"

namespace backup {
namespace {

QString Message(const std::exception& e) {
  if (const auto* app = dynamic_cast<const plat::AppException*>(&e)) return app->Message();
  return QString::fromLocal8Bit(e.what());
}

QString Quoted(const QString& name) { return QStringLiteral("【") + name + QStringLiteral("】"); }

// Raises the operator's text; the engine's or file system's detail goes to the error log.
[[noreturn]] void Refuse(const QString& text, const QString& detail) {
  if (!detail.isEmpty()) core::WriteErrorLog(kRestoreErrorCode, detail, -1, -1);
  throw plat::FileError(text);
}

// A refusal of what the backup holds, not of the moment: trying again cannot
// help, so the staged files are removed at once.
class StagedFilesRefused : public plat::FileError {
 public:
  using plat::FileError::FileError;
};

[[noreturn]] void RefuseStaged(const QString& text, const QString& detail) {
  if (!detail.isEmpty()) core::WriteErrorLog(kRestoreErrorCode, detail, -1, -1);
  throw StagedFilesRefused(text);
}

// The file opens with the password and holds the data file's tables, and
// passes the check of every page (decrypted and read, every b-tree walked)
// and of every index against its table's rows. An archive's
// checksums say only that the bytes are the ones the backup wrote, not that
// the book it copied was sound.
void CheckDataFile(const RestoreEntry& entry, const QString& path, const QByteArray& password) {
  try {
    plat::db::CheckDatabaseFile(path, password, data::DataFileTables(), plat::db::CheckDepth::Open);
  } catch (const std::exception& e) {
    RefuseStaged(QStringLiteral("备份中的数据文件") + Quoted(entry.name) +
                     QStringLiteral("不是本软件的有效数据文件，或已损坏！"),
                 Message(e));
  }
  try {
    plat::db::CheckDatabaseFile(path, password, data::DataFileTables(), plat::db::CheckDepth::Integrity);
  } catch (const std::exception& e) {
    RefuseStaged(QStringLiteral("备份中的数据文件") + Quoted(entry.name) + QStringLiteral("已损坏！"),
                 Message(e));
  }
}

// Before anything is replaced: every file is still staged, and at most one
// data file is named (a backup of this program holds one; a second would
// replace the first after it had replaced the book).
void CheckStagedFiles(const QVector<RestoreEntry>& entries) {
  QSet<QString> dataFiles;
  QStringList dataNames;
  for (const RestoreEntry& entry : entries) {
    if (!plat::fs::FileExists(entry.stagedPath)) {
      RefuseStaged(QStringLiteral("备份中的文件") + Quoted(entry.name) +
                       QStringLiteral("已不在临时文件夹中，请重新选择备份文件！"),
                   QStringLiteral("staged file missing: ") + entry.stagedPath);
    }
    if (!entry.dataFile) continue;
    const QString canonical = QFileInfo(entry.stagedPath).canonicalFilePath();
    if (dataFiles.contains(canonical)) {
      RefuseStaged(QStringLiteral("备份中的数据文件") + Quoted(entry.name) +
                       QStringLiteral("出现了不止一次，无法确定要恢复哪一个，请重新选择备份文件！"),
                   QStringLiteral("data file named twice: ") + entry.stagedPath);
    }
    dataFiles.insert(canonical);
    dataNames << Quoted(entry.name);
  }
  if (dataNames.size() > 1) {
    RefuseStaged(QStringLiteral("所选的文件中有 %1 个数据文件（").arg(dataNames.size()) +
                     dataNames.join(QStringLiteral("、")) +
                     QStringLiteral("），一次只能恢复一个数据文件，请重新选择备份文件！"),
                 QStringLiteral("more than one data file: ") + dataNames.join(QStringLiteral(", ")));
  }
}

// Copies a style beside its target under a name of its own and renames it
// over the target, so the target is never half written. Not flushed one by
// one: FlushPrintFolder flushes them all at once.
bool CopyStyle(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.restore-XXXXXX"));
  if (!out.open()) return false;
  out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() || out.write(chunk) != chunk.size()) return false;
  }
  if (in.error() != QFileDevice::NoError || !out.flush()) return false;
  if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
    return false;
  out.setAutoRemove(false);
  return true;
}

// One flush of the file system for every style copied: a backup may hold
// thousands of them, and a flush each took most of a minute.
void FlushPrintFolder(const QString& printFolder) {
  const int fd = ::open(QFile::encodeName(printFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!flushed) {
    Refuse(QStringLiteral("无法写入打印样式文件夹Print，请检查其权限和磁盘空间！"),
           QStringLiteral("cannot flush ") + printFolder);
  }
}

void RestorePrintStyle(const RestoreEntry& entry, const QString& printFolder) {
  const QString target = PrintStyleTarget(entry.name);
  if (!plat::fs::FileExists(entry.stagedPath)) {
    Refuse(QStringLiteral("备份中的文件") + Quoted(entry.name) +
               QStringLiteral("已不在临时文件夹中，请重新选择备份文件！"),
           QStringLiteral("staged file missing: ") + entry.stagedPath);
  }
  if (!plat::fs::DirectoryExists(printFolder)) {
    Refuse(QStringLiteral("无法创建打印样式文件夹Print，请检查数据文件夹的权限！"),
           QStringLiteral("cannot create ") + printFolder);
  }
  if (!CopyStyle(entry.stagedPath, target)) {
    Refuse(QStringLiteral("无法写入打印样式") + Quoted(plat::fs::ExtractFileName(target)) +
               QStringLiteral("，请检查打印样式文件夹Print的权限和磁盘空间！"),
           QStringLiteral("cannot write ") + target);
  }
}

// What a restore says when its own staged file was taken from under it
// (another program's start or clean-up): nothing of the book was changed.
[[noreturn]] void StagedFileTaken(const RestoreEntry& entry, const QString& path) {
  Refuse(QStringLiteral("备份中的数据文件") + Quoted(entry.name) +
             QStringLiteral("在恢复过程中被另一个程序移走或删除，数据文件未作改动，请重新恢复！"),
         QStringLiteral("the staged data file is gone: ") + path);
}

// Replaces the data file with the staged one, through the book's owner that
// the caller took. Refused or failed, the staged data file is removed (a
// second try stages the backup again).
void ReplaceDataFile(const RestoreEntry& entry, const QByteArray& password, const RestoreOptions& options,
                     data::BookReplacement& book, RestoreOutcome& outcome) {
  const QString& staged = entry.stagedPath;
  const auto step = [&](RestoreStep s) {
    if (options.onStep) options.onStep(s);
  };
  const QString dataPath = data::DataFilePath();
  const QString copyPath = data::CompactedCopyPath();
  bool copyStarted = false, moved = false, replaced = false;
  try {
    if (!plat::fs::FileExists(staged)) {
      Refuse(QStringLiteral("备份中的文件") + Quoted(entry.name) +
                 QStringLiteral("已不在临时文件夹中，请重新选择备份文件！"),
             QStringLiteral("staged file missing: ") + staged);
    }
    copyStarted = true;
    data::RemoveDatabaseFile(copyPath);
    // The staged file lies beside the data file: it is renamed, not copied a
    // second time.
    moved = QFile::rename(staged, copyPath);
    // The room the step still needs: a staged file from another file system
    // is copied, and where the data folder makes no hard links the book is
    // set aside by a copy of its whole file.
    const qint64 needed = (moved ? 0 : QFileInfo(staged).size()) + data::SetAsideBytes();
    const QString shortfall = data::RoomShortfall(QStringLiteral("恢复"), needed);
    if (!shortfall.isEmpty()) Refuse(shortfall, QStringLiteral("no room to restore ") + staged);
    if (!moved && !plat::fs::CopyFileReplace(staged, copyPath)) {
      Refuse(QStringLiteral("无法写入数据文件夹，请检查磁盘空间和权限！"),
             QStringLiteral("cannot write ") + copyPath);
    }
    step(RestoreStep::CopyMoved);
    if (plat::fs::FileExists(dataPath)) QFile::setPermissions(copyPath, QFile::permissions(dataPath));
    // The book goes in place in WAL mode, checkpointed (a backup of an earlier
    // version may be in rollback-journal mode): its first use then switches
    // nothing through a -journal that a kill could leave hot.
    try {
      plat::db::PutInWalMode(copyPath, password);
    } catch (const std::exception& e) {
      if (!plat::fs::FileExists(copyPath)) StagedFileTaken(entry, copyPath);
      RefuseStaged(QStringLiteral("备份中的数据文件") + Quoted(entry.name) +
                       QStringLiteral("不是本软件的有效数据文件，或已损坏！"),
                   Message(e));
    }
    // The copy goes to the disk while its pages are checked: the one waits on
    // the disk, the other on the processor.
    std::future<bool> flushed =
        std::async(std::launch::async, [copyPath] { return data::SyncFile(copyPath); });
    try {
      CheckDataFile(entry, copyPath, password);
    } catch (...) {
      flushed.wait();
      if (!plat::fs::FileExists(copyPath)) StagedFileTaken(entry, copyPath);
      throw;
    }
    data::RemoveDatabaseSideFiles(copyPath);
    if (!flushed.get()) {
      if (!plat::fs::FileExists(copyPath)) StagedFileTaken(entry, copyPath);
      Refuse(QStringLiteral("无法写入数据文件夹，请检查磁盘空间和权限！"),
             QStringLiteral("cannot flush ") + copyPath);
    }
    step(RestoreStep::CopyWritten);
    data::BookReplacementPlan plan;
    plan.newFile = copyPath;
    plan.keep = options.keepReplaced;
    plan.keptAt = options.keptAt;
    plan.onStage = [&step](data::ReplacementStage stage) {
      switch (stage) {
        case data::ReplacementStage::SetAside:
          step(RestoreStep::SetAside);
          break;
        case data::ReplacementStage::SideFilesCleared:
          step(RestoreStep::SideFilesRemoved);
          break;
        case data::ReplacementStage::Replaced:
          step(RestoreStep::Replaced);
          break;
        case data::ReplacementStage::Finished:
          break;
      }
    };
    if (!book.Replace(plan)) {
      const QString cause = plat::fs::WriteFailureCause(book.FailureError());
      const QString because =
          cause.isEmpty() ? QString() : QStringLiteral("（") + cause + QStringLiteral("）");
      const QString keepText = QStringLiteral("无法保留当前数据文件") + because +
                               QStringLiteral("，数据文件未作改动，请检查数据文件夹的权限和磁盘空间！");
      switch (book.Failure()) {
        case data::ReplacementFailure::NewFileGone:
          StagedFileTaken(entry, copyPath);
        case data::ReplacementFailure::Journal:
          Refuse(keepText, QStringLiteral("cannot write ") + data::ReplacementJournalPath());
        case data::ReplacementFailure::SetAside:
          Refuse(keepText,
                 QStringLiteral("cannot keep the data file under a second name beside ") + dataPath);
        default:
          Refuse(QStringLiteral("无法替换当前数据文件") + because +
                     QStringLiteral("，数据文件未作改动，请检查数据文件夹的权限！"),
                 QStringLiteral("cannot replace ") + dataPath);
      }
    }
    replaced = true;
    outcome.keptAs = book.KeptAs();
    outcome.removedOlder = book.RemovedOlder();
    step(RestoreStep::Finished);
  } catch (...) {
    // A data file staged is as large as the book: it goes at once, not at
    // the next check or start, and with it the room it takes.
    if (!replaced && copyStarted) {
      data::RemoveDatabaseFile(copyPath);
      data::RemoveDatabaseFile(staged);
    }
    throw;
  }
}

}  // namespace

QString PrintStyleTarget(const QString& entryName) {
  int cut = -1;
  for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
    cut = std::max(cut, int(entryName.lastIndexOf(c)));
  }
  return core::AppBaseDir.Get() + QStringLiteral("/Print/") + entryName.mid(cut + 1);
}

QString RestoreOutcome::Text(const QString& restartBlocked) const {
  const QString kept = data::KeptBookText(keptAs, removedOlder);
  if (failure.isEmpty()) {
    if (!restartBlocked.isEmpty()) {
      return kept.isEmpty() ? ManualRestartText(restartBlocked)
                            : ManualRestartText(restartBlocked) + QLatin1Char('\n') + kept;
    }
    return kept.isEmpty() ? kRestoreDone
                          : QStringLiteral("恢复成功！") + kept + QStringLiteral("系统将重启！");
  }
  QString text = failure;
  if (!restored.isEmpty()) text += QStringLiteral("\n已恢复的文件：") + restored.join(QStringLiteral("、"));
  if (dataReplaced) {
    if (!kept.isEmpty()) text += QLatin1Char('\n') + kept;
    text += QLatin1Char('\n') + (restartBlocked.isEmpty() ? QStringLiteral("数据文件已恢复，系统将重启！")
                                                          : ManualRestartAfterFailureText(restartBlocked));
  }
  return text;
}

RestoreOutcome RestoreEntries(const QVector<RestoreEntry>& entries, const RestoreOptions& options) {
  std::lock_guard<std::mutex> lock(StagingFolderMutex());
  const QString printFolder = core::AppBaseDir.Get() + QStringLiteral("/Print/");
  plat::fs::ForceDirectories(printFolder);
  bool stagedRefused = false;
  // Holds the book from the question "does another program hold it" until
  // the restored file has its name: a program opening the book meanwhile waits.
  data::BookReplacement book(options.waitForConnections);
  RestoreOutcome outcome;
  try {
    CheckStagedFiles(entries);
    const auto dataEntry =
        std::find_if(entries.begin(), entries.end(), [](const RestoreEntry& e) { return e.dataFile; });
    QByteArray password;
    // Whether the book may be replaced is settled before any file is written:
    // a refused restore leaves the print styles as they were too.
    if (dataEntry != entries.end()) {
      password = data::DatabasePassword();
      const QString inUse = book.Take();
      outcome.refusal = book.Refusal();
      if (!inUse.isEmpty()) throw plat::DbError(inUse);
      // Work files of an interrupted compaction or restore are settled first,
      // the book held throughout.
      if (data::ResolveInterruptedCompaction(password, book) == data::RecoveryAction::Busy) {
        outcome.refusal = data::BookTakeRefusal::OtherProgram;
        throw plat::DbError(data::HeldByProgramText(book.Holder()));
      }
      if (options.onStep) options.onStep(RestoreStep::PoolClosed);
    }
    for (const RestoreEntry& entry : entries) {
      if (entry.dataFile) continue;
      RestorePrintStyle(entry, printFolder);
      outcome.restored << entry.name;
    }
    if (!outcome.restored.isEmpty()) FlushPrintFolder(printFolder);
    if (dataEntry != entries.end()) {
      ReplaceDataFile(*dataEntry, password, options, book, outcome);
      outcome.dataReplaced = true;
      outcome.restored << dataEntry->name;
    }
  } catch (const StagedFilesRefused& e) {
    outcome.failure = kRestoreFailedPrefix + e.Message();
    stagedRefused = true;
  } catch (const std::exception& e) {
    outcome.failure = kRestoreFailedPrefix + Message(e);
  }
  // Nothing staged is of use any more once the program starts again or the
  // backup's files were refused: a data file is as large as the book.
  if (stagedRefused || outcome.RestartNeeded()) {
    try {
      const QString staging = StagingFolder();
      if (plat::fs::DirectoryExists(staging)) plat::fs::EmptyFolder(staging);
      outcome.stagingEmptied = true;
    } catch (...) {
      // The next check, the window's close and the next start empty it again.
    }
  }
  // The book is let go before any handle of this program opens it again.
  try {
    book.Finish(!outcome.RestartNeeded());
  } catch (const std::exception& e) {
    if (outcome.failure.isEmpty()) outcome.failure = kRestoreFailedPrefix + Message(e);
  }
  return outcome;
}

QString RestoreFiles(const QVector<RestoreEntry>& entries, const RestoreOptions& options) {
  return RestoreEntries(entries, options).failure;
}

}  // namespace backup
