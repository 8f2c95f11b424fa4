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

inline const QString kCopyFailTime = QStringLiteral("B_copyfail0");  // the exit backup's time
inline constexpr int kCopyFailLines = 3;                             // B_copyfail1 .. B_copyfail3

// The writes that keep one exit backup's failed copies (one line per copy,
// as HandOffArchive names them), replacing any record before; with no
// failures the writes empty the record.
QList<plat::os::IniWrite> ExitCopyFailureWrites(const QDateTime& backupTime, const QStringList& failures);

// What the operator reads at the next start: "上次退出系统时的备份（<time>）：" +
// "本地备份成功！但以下备份副本没有完成：" and each copy on its own line; "" when
// nothing is recorded. The record is emptied once read; a config.ini that
// cannot be written keeps it (it is told again at the next start).
QString TakeExitCopyFailureNotice();

}  // namespace backup
