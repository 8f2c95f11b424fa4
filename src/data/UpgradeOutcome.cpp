#include "data/UpgradeOutcome.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include "core/ErrorLog.h"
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

// The process of that id runs the script `path` (ids are used again).
bool ProcessRuns(qint64 pid, const QString& path) {
  if (pid <= 0 || path.isEmpty()) return false;
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!cmdline.open(QIODevice::ReadOnly)) return false;
  return cmdline.readAll().split('\0').contains(path.toUtf8());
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

void NoteUpgraderStarted(const QString& dataFolder, const QString& upgrader, qint64 pid,
                         const QString& failure) {
  const QStringList note = ReadNote(dataFolder);
  if (note.size() < 2) return;
  if (pid > 0) {
    WriteNote(dataFolder, {note.at(0), note.at(1), QString::number(pid), upgrader});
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
  } else if (!plat::os::FolderKeepsEntriesPrivate(QDir::tempPath())) {
    reason = kSharedTempFolderText;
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
  return ProcessRuns(note.at(2).toLongLong(), note.at(3));
}

bool InstallationUpgradeRunning(const QString& installDataFolder) {
  QFile marker(installDataFolder + QLatin1Char('/') + kUpgradeMarkerName);
  if (!marker.open(QIODevice::ReadOnly)) return false;
  const QStringList lines = QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n'));
  if (lines.size() < 2) return false;
  return ProcessRuns(lines.at(0).trimmed().toLongLong(), lines.at(1));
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
  QString reason = outcome.reason.isEmpty() ? note.value(4) : outcome.reason;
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
