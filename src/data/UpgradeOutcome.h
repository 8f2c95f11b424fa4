#pragma once
// What became of the last online upgrade. As the program hands over to the
// upgrader it notes, in the data folder, where the upgrader writes what it
// does and how long that record was; the next start reads what the upgrader
// added. An upgrader that did not finish (it could not write the install
// folder, it never ran) is told to the operator then, in the upgrader's own
// words where it gave a reason, and the note is gone either way.
#include <QString>
#include <optional>

namespace data {

// The line the upgrader writes when every file is in place.
inline const QString kUpgradeDoneLine = QStringLiteral("upgrade done");
// The start of the line with which the upgrader gives up, followed by the reason.
inline const QString kUpgradeFailedPrefix = QStringLiteral("升级失败：");

// Writes the hand-over note into `dataFolder`; `upgraderLog` is the file the
// upgrader's output is appended to. A note that cannot be written is skipped:
// the upgrade goes on without it (the failure is in the error log).
void RecordUpgradeHandOver(const QString& dataFolder, const QString& upgraderLog);

// What the next start says of an upgrader that could not be started: its
// file is gone (or this account cannot read it), it no longer matches its
// signature, the temporary folder its private copy goes into is not there or
// is open to other accounts (TempFolderCause), its record takes no line
// (the system would have written the upgrader's output there), or the system
// did not start it. Like the upgrader's own reasons they are the rest of the
// detail line, which the outcome ends with the mark.
inline const QString kUpgraderGoneText = QStringLiteral(
    "升级程序文件在校验之后已不存在或不能读取，升级程序没有启动，没有改动任何文件；"
    "请用【在线升级】重新下载后再升级");
inline const QString kUpgradeRecordUnwritableText = QStringLiteral(
    "升级记录文件不能写入，升级程序没有启动，没有改动任何文件；"
    "请确认数据文件夹可以写入后用【在线升级】重新升级");
inline const QString kUpgraderChangedText = QStringLiteral(
    "升级程序文件在校验之后被改动过，升级程序没有启动，没有改动任何文件；"
    "请确认数据文件夹只有本账户能写入后用【在线升级】重新下载");
// What keeps the temporary folder `folder` (plat::os::TemporaryFolder) from
// the upgrader's work, in the operator's words: "临时文件夹【…】不存在", "…不是
// 文件夹", or the folder on its path that another account may change, with
// its owner and permission; "" when it serves. What to do follows it.
QString TempFolderCause(const QString& folder);
inline const QString kTempFolderAdvice = QStringLiteral(
    "请把环境变量 TMPDIR 设为已有的、只有本账户能写入、所在各级文件夹也只有本账户或管理员能改动的文件夹"
    "（或取消该设置，使用【/tmp】）");
inline const QString kUpgraderNotStartedText =
    QStringLiteral("系统不能启动升级程序，没有改动任何文件；请重新启动电脑后用【在线升级】重新升级");

// Once the upgrader was started (pid > 0) the note keeps its process id and
// path, so that a start meanwhile knows it runs. For an upgrader that could
// not be started `failure` (the system's words) goes to the error log, and the
// reason in the operator's words into its record and the note in its place.
void NoteUpgraderStarted(const QString& dataFolder, const QString& upgrader, qint64 pid,
                         const QString& failure);

// For an upgrader that no longer verified when the program ended (another
// file was renamed over it after its check, or it was removed): nothing was
// started. The error log, the record and the note say so, as for one that
// could not be started.
void NoteUpgraderNoLongerVerified(const QString& dataFolder, const QString& upgrader);

// True while the upgrader handed over to still runs and has not written how
// it ended: the program is not started meanwhile (it would run the files being
// replaced, and the upgrader's own restart would then be refused). Only the
// run the note names counts: the process of its id running its script as
// this account, with the token the note keeps (plat::os::ProcessIdentity).
bool UpgradeRunning(const QString& dataFolder);

// While the upgrader replaces the files of an installation it names itself in
// this file of the installation's share folder (its process id, its path and
// its run's token, plat::os::ProcessIdentity); every account's start reads it
// there.
inline const QString kUpgradeMarkerName = QStringLiteral(".upgrade-running");

// The upgrader a marker names while it runs.
struct RunningUpgrader {
  qint64 pid = 0;
  QString account;  // the account it runs as
  QString marker;   // the marker's path
};

// The upgrader named by the marker in `installDataFolder` while it still runs:
// no account's program is started meanwhile. Only that run counts: a process
// of the marker's account running the same script, that holds the token the
// marker keeps (an older upgrader's marker keeps none: one that started
// before the marker was written). A marker whose upgrader is gone (it was
// killed) holds nothing and is removed where this account may remove it; a
// link there is no marker.
std::optional<RunningUpgrader> InstallationUpgrader(const QString& installDataFolder);
bool InstallationUpgradeRunning(const QString& installDataFolder);

// Removes what upgraders of this account that no longer run left in
// `tempFolder` (their "zoravin-upgrade.*" work folders, which hold the
// unpacked release); a folder of an upgrader that still runs is kept. A
// folder that cannot be removed is logged and stays.
void RemoveUpgraderLeftovers(const QString& tempFolder);

// True when the program file process `pid` runs from has been replaced or
// removed since it started (an upgrade of the installation while it ran).
bool ProgramFileReplaced(qint64 pid);

// Reads and removes the hand-over note of `dataFolder`: "" when there is none;
// "在线升级已完成，本软件现在的版本是【<versionText>】！" when the upgrader wrote
// kUpgradeDoneLine after it; else what the operator reads ("上次在线升级没有完成，…",
// the reason the upgrader gave on a line "原因：…" with only foreign words left
// out, and where the record is). An upgrader that
// stopped without a reason (it was killed) is said so in the operator's
// words; its last line goes to the error log. `done`, when given, tells
// whether the upgrader finished.
QString TakeUpgradeOutcome(const QString& dataFolder, const QString& versionText, bool* done = nullptr);

}  // namespace data
