#pragma once
// What became of the last online upgrade. As the program hands over to the
// upgrader it notes, in the data folder, where the upgrader writes what it
// does and how long that record was; the next start reads what the upgrader
// added. An upgrader that did not finish (it could not write the install
// folder, it never ran) is told to the operator then, in the upgrader's own
// words where it gave a reason, and the note is gone either way.
#include <QString>

namespace data {

// The line the upgrader writes when every file is in place.
inline const QString kUpgradeDoneLine = QStringLiteral("upgrade done");
// The start of the line with which the upgrader gives up, followed by the reason.
inline const QString kUpgradeFailedPrefix = QStringLiteral("升级失败：");

// Writes the hand-over note into `dataFolder`; `upgraderLog` is the file the
// upgrader's output is appended to. A note that cannot be written is skipped:
// the upgrade goes on without it (the failure is in the error log).
void RecordUpgradeHandOver(const QString& dataFolder, const QString& upgraderLog);

// Once the upgrader was started (pid > 0) the note keeps its process id and
// path, so that a start meanwhile knows it runs; an upgrader that could not be
// started gets its reason written into its record in its place.
void NoteUpgraderStarted(const QString& dataFolder, const QString& upgrader, qint64 pid,
                         const QString& failure);

// True while the upgrader handed over to still runs and has not written how
// it ended: the program is not started meanwhile (it would run the files being
// replaced, and the upgrader's own restart would then be refused).
bool UpgradeRunning(const QString& dataFolder);

// Reads and removes the hand-over note of `dataFolder`: "" when there is none;
// "在线升级已完成，本软件现在的版本是【<versionText>】！" when the upgrader wrote
// kUpgradeDoneLine after it; else what the operator reads ("上次在线升级没有完成，…",
// the reason, or the upgrader's last line, and where the record is).
// `done`, when given, tells whether the upgrader finished.
QString TakeUpgradeOutcome(const QString& dataFolder, const QString& versionText, bool* done = nullptr);

}  // namespace data
