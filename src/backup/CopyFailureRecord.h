#pragma once
// The exit backup's copies that did not arrive. Nobody sees the exit
// backup's hand-off, so its failed copies are kept in config.ini (section
// Bak_Cfg, keys B_copyfail0 to B_copyfail3) until the next start tells the
// operator which copy did not arrive and why.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/os/IniFile.h"

namespace backup {

// One record is four keys: B_copyfail<4k> the exit backup's time, then up to
// three lines. Several programs may share one data folder, and an untold
// record is never replaced: a later exit's record follows it (the records of
// the last kCopyFailRecords exits are kept).
inline const QString kCopyFailTime = QStringLiteral("B_copyfail0");  // the first record's time
inline constexpr int kCopyFailLines = 3;                             // lines of a record
inline constexpr int kCopyFailRecords = 5;

// The writes that keep one exit backup's failed copies (one line per copy,
// as HandOffArchive names them) after the records already in `current`;
// none when every copy arrived.
QList<plat::os::IniWrite> ExitCopyFailureWrites(const QDateTime& backupTime, const QStringList& failures,
                                                const plat::os::IniFile& current);

// What the operator reads at the next start: for each record
// "上次退出系统时的备份（<time>）：" + "本地备份成功！但以下备份副本没有完成：" and
// each copy on its own line; "" when nothing is recorded. The records are
// emptied once read; a config.ini that cannot be written keeps them (they are
// told again at the next start).
QString TakeExitCopyFailureNotice();

}  // namespace backup
