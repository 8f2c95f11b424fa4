#include "data/UpgradeOutcome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include "core/ErrorLog.h"
#include "platform/fs/ModeText.h"
#include "platform/os/ProcessIdentity.h"
#include "platform/os/Shell.h"
#include "platform/os/VerifiedCopy.h"

namespace data {
namespace {

QString NotePath(const QString& dataFolder) { return dataFolder + QStringLiteral("/UpgradeHandOver.txt"); }

// What the upgrader wrote after `offset`, as text.
QString AddedText(const QString& log, qint64 offset) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  if (offset > 0 && (offset > file.size() || !file.seek(offset))) return QString();
  return QString::fromUtf8(file.readAll());
}

QStringList ReadNote(const QString& dataFolder) {
  QFile note(NotePath(dataFolder));
  if (!note.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void WriteNote(const QString& dataFolder, const QStringList& lines) {
  QSaveFile note(NotePath(dataFolder));
  const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
  if (!note.open(QIODevice::WriteOnly) || note.write(text) != text.size() || !note.commit()) {
    core::WriteErrorLog(QStringLiteral("upgrade_10001"), note.errorString(), -1);
  }
}

// What the upgrader wrote after the hand-over: whether it finished, the
// reason it gave up with, and its last line.
struct Outcome {
  bool done = false;
  QString reason;
  QString lastLine;
};

// How far the wall clock of a process's start, read to the second the
// machine booted at, may stand after the note written once it ran.
constexpr qint64 kStartClockSlackSeconds = 3;

// The process of that id is the run a note (or marker) names that the account
// `owner` wrote at `writtenAt`: it runs the script `path` as that account
// and, where the note keeps the run's token, it is that run; a note without
// one (an older upgrader's) names no process started after it was written,
// which holds the id of one that ended. Any account may run a script of the
// same name.
bool IsNamedRun(qint64 pid, const QString& path, uid_t owner, const QDateTime& writtenAt,
                const QByteArray& token) {
  if (path.isEmpty()) return false;
  const std::optional<plat::os::ProcessIdentity> process = plat::os::ReadProcess(pid);
  if (!process || process->owner != owner || !process->arguments.contains(path.toUtf8())) return false;
  if (!token.isEmpty()) return process->token == token;
  return process->started <= writtenAt.addSecs(kStartClockSlackSeconds);
}

Outcome ReadOutcome(const QString& log, qint64 offset) {
  Outcome outcome;
  for (const QString& line : AddedText(log, offset).split(QLatin1Char('\n'))) {
    const QString text = line.trimmed();
    if (text.isEmpty()) continue;
    outcome.lastLine = text;
    if (text.endsWith(kUpgradeDoneLine)) outcome.done = true;
    const qsizetype at = text.indexOf(kUpgradeFailedPrefix);
    if (at >= 0) outcome.reason = text.mid(at + kUpgradeFailedPrefix.size());
  }
  return outcome;
}

// The reason as the operator reads it: the upgrader's and the program's own
// words whole, names and paths in 【…】 whole; only a run of foreign words
// outside them (a tool's message) is left out. The record keeps all of it.
QString WithoutForeignWords(const QString& reason) {
  static const QRegularExpression foreign(
      QStringLiteral("[A-Za-z][A-Za-z0-9_.'/-]*(?:[ :,]+[A-Za-z][A-Za-z0-9_.'/-]*)+|【[^】]*】"));
  QString shown;
  qsizetype from = 0;
  for (auto it = foreign.globalMatch(reason); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(0).startsWith(QChar(0x3010))) continue;  // 【…】 stays
    shown += reason.mid(from, m.capturedStart() - from) + QStringLiteral("…");
    from = m.capturedEnd();
  }
  return shown + reason.mid(from);
}

}  // namespace

void RecordUpgradeHandOver(const QString& dataFolder, const QString& upgraderLog) {
  const qint64 size = QFileInfo(upgraderLog).exists() ? QFileInfo(upgraderLog).size() : 0;
  WriteNote(dataFolder, {upgraderLog, QString::number(size)});
}

namespace {

// The upgrader never ran: the system's words go to the error log, the reason
// in the operator's words into the record and into the note, where the next
// start reads both.
void NoteNotStarted(const QString& dataFolder, const QStringList& note, const QString& upgrader,
                    const QString& failure, QFile& log, const QString& reason) {
  core::WriteErrorLog(
      QStringLiteral("upgrade_10005"),
      QStringLiteral("cannot start the upgrader ") + upgrader + QStringLiteral(": ") + failure, -1);
  WriteNote(dataFolder, {note.at(0), note.at(1), QString::number(-1), upgrader, reason});
  const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                           kUpgradeFailedPrefix + reason + QLatin1Char('\n'))
                              .toUtf8();
  if ((!log.isOpen() && !log.open(QIODevice::Append)) || log.write(line) != line.size()) {
    core::WriteErrorLog(QStringLiteral("upgrade_10002"),
                        log.errorString() + QStringLiteral(": ") + note.at(0), -1);
  }
}

}  // namespace

QString TempFolderCause(const QString& folder) {
  const std::optional<plat::os::PrivateFolderFault> fault = plat::os::PrivateFolderFaultOf(folder);
  if (!fault) return QString();
  const QString named = QStringLiteral("临时文件夹【%1】").arg(QDir::toNativeSeparators(folder));
  if (fault->kind == plat::os::PrivateFolderFault::Missing) return named + QStringLiteral("不存在");
  if (fault->kind == plat::os::PrivateFolderFault::NotAFolder) return named + QStringLiteral("不是文件夹");
  const QString at =
      fault->at == QFileInfo(folder).canonicalFilePath()
          ? named
          : named + QStringLiteral("所在的文件夹【%1】").arg(QDir::toNativeSeparators(fault->at));
  const QString owner = QStringLiteral("（属于账户【%1】，权限 %2）")
                            .arg(plat::fs::AccountName(fault->owner), plat::fs::ModeText(fault->mode));
  return at + owner + QStringLiteral("其他账户也可以改动");
}

void NoteUpgraderStarted(const QString& dataFolder, const QString& upgrader, qint64 pid,
                         const QString& failure) {
  const QStringList note = ReadNote(dataFolder);
  if (note.size() < 2) return;
  if (pid > 0) {
    // The run's token tells it from a process that gets its id once it has ended.
    const std::optional<plat::os::ProcessIdentity> process = plat::os::ReadProcess(pid);
    WriteNote(dataFolder, {note.at(0), note.at(1), QString::number(pid), upgrader,
                           process ? QString::fromLatin1(process->token) : QString()});
    return;
  }
  // Nobody else can say it: the program is ending and the upgrader never ran.
  // The operator reads what could not be started and what to do (a record
  // that takes no line is one of the causes).
  QFile log(note.at(0));
  QString reason;
  if (!QFileInfo(upgrader).isReadable()) {
    reason = kUpgraderGoneText;
  } else if (QFileInfo::exists(upgrader + QStringLiteral(".sig")) &&
             !plat::os::Shell::Instance().VerifyPublisherSignature(upgrader)) {
    reason = kUpgraderChangedText;
  } else if (const QString cause = TempFolderCause(plat::os::TemporaryFolder()); !cause.isEmpty()) {
    reason = cause + QStringLiteral("，升级程序没有启动，没有改动任何文件；") + kTempFolderAdvice +
             QStringLiteral("后用【在线升级】重新升级");
  } else if (!log.open(QIODevice::Append)) {
    reason = kUpgradeRecordUnwritableText;
  } else {
    reason = kUpgraderNotStartedText;
  }
  NoteNotStarted(dataFolder, note, upgrader, failure, log, reason);
}

void NoteUpgraderNoLongerVerified(const QString& dataFolder, const QString& upgrader) {
  const QStringList note = ReadNote(dataFolder);
  if (note.size() < 2) return;
  QFile log(note.at(0));
  const bool gone = !QFileInfo(upgrader).isReadable();
  NoteNotStarted(dataFolder, note, upgrader,
                 gone ? QStringLiteral("its file is gone since its check")
                      : QStringLiteral("it no longer matches its signature"),
                 log, gone ? kUpgraderGoneText : kUpgraderChangedText);
}

bool UpgradeRunning(const QString& dataFolder) {
  const QStringList note = ReadNote(dataFolder);
  if (note.size() < 4) return false;
  const Outcome outcome = ReadOutcome(note.at(0), note.at(1).toLongLong());
  if (outcome.done || !outcome.reason.isEmpty()) return false;
  // This account's program started it and wrote the note once it ran.
  return IsNamedRun(note.at(2).toLongLong(), note.at(3), ::getuid(),
                    QFileInfo(NotePath(dataFolder)).lastModified(), note.value(4).toLatin1());
}

namespace {
// A marker that holds less than the upgrader's id and script is one being
// written, or one a full disk cut short; only an old one is removed.
constexpr qint64 kMarkerCutShortSeconds = 60;
}  // namespace

std::optional<RunningUpgrader> InstallationUpgrader(const QString& installDataFolder) {
  const QString path = installDataFolder + QLatin1Char('/') + kUpgradeMarkerName;
  const QByteArray encoded = QFile::encodeName(path);
  // Only the file the upgrader wrote counts, never what a link there names.
  const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  QByteArray text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    QFile marker;
    if (marker.open(fd, QIODevice::ReadOnly)) text = marker.read(4096);
  }
  ::close(fd);
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  const qint64 pid = lines.value(0).trimmed().toLongLong();
  const QDateTime written =
      QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
  // The upgrader wrote the marker as the account it runs as, once it ran.
  if (IsNamedRun(pid, lines.value(1), info.st_uid, written, lines.value(2).trimmed().toLatin1()))
    return RunningUpgrader{pid, plat::fs::AccountName(info.st_uid), path};
  const bool whole = pid > 0 && !lines.value(1).isEmpty();
  if (!whole && written.secsTo(QDateTime::currentDateTime()) < kMarkerCutShortSeconds) return std::nullopt;
  // Its upgrader is gone: the marker goes (where this account may remove
  // it), unless another upgrader has put its own in its place meanwhile.
  struct stat now {};
  if (::lstat(encoded.constData(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino &&
      ::unlink(encoded.constData()) == 0) {
    core::WriteErrorLog(
        QStringLiteral("upgrade_10007"),
        QStringLiteral("removed %1: its upgrader (process %2) no longer runs").arg(path).arg(pid), -1);
  }
  return std::nullopt;
}

bool InstallationUpgradeRunning(const QString& installDataFolder) {
  return InstallationUpgrader(installDataFolder).has_value();
}

namespace {
constexpr qint64 kYoungWorkFolderSeconds = 600;
}  // namespace

void RemoveUpgraderLeftovers(const QString& tempFolder) {
  const QDir folder(tempFolder);
  const uint self = ::getuid();
  for (const QFileInfo& work : folder.entryInfoList({QStringLiteral("zoravin-upgrade.*")},
                                                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (work.isSymLink() || work.ownerId() != self) continue;
    QFile pidFile(work.filePath() + QStringLiteral("/pid"));
    const qint64 pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : 0;
    if (pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) continue;
    // An upgrader writes its pid right after making the folder: a young folder
    // without one belongs to an upgrader that is starting, not a killed one.
    if (pid <= 0 && work.lastModified().secsTo(QDateTime::currentDateTime()) < kYoungWorkFolderSeconds)
      continue;
    if (!QDir(work.filePath()).removeRecursively()) {
      core::WriteErrorLog(QStringLiteral("upgrade_10003"), QStringLiteral("cannot remove ") + work.filePath(),
                          -1);
    }
  }
}

bool ProgramFileReplaced(qint64 pid) {
  char target[4096];
  const QByteArray link = QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit();
  const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
  if (length <= 0) return false;
  return QByteArray(target, length).endsWith(" (deleted)");
}

QString TakeUpgradeOutcome(const QString& dataFolder, const QString& versionText, bool* done) {
  if (done != nullptr) *done = false;
  const QStringList note = ReadNote(dataFolder);
  QFile::remove(NotePath(dataFolder));
  if (note.isEmpty()) return QString();
  const QString log = note.value(0);
  const Outcome outcome = ReadOutcome(log, note.value(1).toLongLong());
  if (done != nullptr) *done = outcome.done;
  if (outcome.done) return QStringLiteral("在线升级已完成，本软件现在的版本是【%1】！").arg(versionText);
  // An upgrader that could not be started left its reason in the note as well.
  QString reason = outcome.reason;
  if (reason.isEmpty() && note.value(2).toLongLong() < 0) reason = note.value(4);
  if (reason.isEmpty() && outcome.lastLine.isEmpty()) reason = QStringLiteral("升级程序没有运行");
  if (reason.isEmpty()) {
    // Killed before it could say why: what it last wrote is a tool's or its own record line.
    core::WriteErrorLog(QStringLiteral("upgrade_10004"), outcome.lastLine, -1);
    reason = QStringLiteral("升级程序没有完成就停止了（可能被强行结束），没有写下原因");
  }
  // The reason, the upgrader's as the program's, is shown on its own line,
  // which ends with the mark; it is no detail for the error log.
  reason = WithoutForeignWords(reason);
  if (!reason.endsWith(QChar(0xFF01)) && !reason.endsWith(QChar(0xFF1F))) reason += QChar(0xFF01);
  return QStringLiteral(
             "上次在线升级没有完成，本软件仍是原来的版本！\r\n原因：%1\r\n升级记录：%2\r\n"
             "请按上面的原因处理后重新升级，或到官方网站下载新版本安装！")
      .arg(reason, QDir::toNativeSeparators(log));
}

}  // namespace data
