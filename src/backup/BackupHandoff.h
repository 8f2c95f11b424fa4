#pragma once
// What follows a backup whose log row was written: the archive goes to the
// remote targets that are switched on, always in the order mail, netdisk,
// FTP, and old backups are pruned.
#include <QString>
#include <QStringList>
#include <atomic>

#include "backup/BackupTransfer.h"
#include "data/BackupSettings.h"

namespace backup {

// Each target runs when its switch is exactly 1, every setting it needs is
// set (texts not empty, ports not 0) and the list holds a file; a first call
// that fails is repeated once after 10 ms. One target's outcome never changes
// whether another runs, and no result reaches the caller. Without a file at
// archivePath nothing is added to the list and nothing is sent; otherwise,
// when any switch is 1, the archive's triple (empty, path, "<version>.zip") is
// appended to `files` and `cancel` is cleared. Then PruneOldBackups runs with
// the settings' retention days, in every case.
// Returns one line per copy that was asked for and not made, in target
// order: "<target>：<reason>" for a target whose second call failed too (the
// reason is that call's text), "<target>：备份设置不完整，未发送" for a switched-on
// target whose settings are incomplete, kCopySecretOfAnotherAccount when what
// is missing is a password or code another account saved (it is protected
// for that account). Empty when every copy went.
QStringList HandOffArchive(const QString& archivePath, const data::BackupSettings& settings,
                           const TransferSet& transfers, QStringList& files, std::atomic<bool>& cancel);

// The gates of the three targets, as HandOffArchive tests them (the list aside).
bool MailReady(const data::BackupSettings& s);
bool NetdiskReady(const data::BackupSettings& s);
bool FtpReady(const data::BackupSettings& s);

// The targets as the result lines name them.
inline const QString kMailCopyName = QStringLiteral("邮件备份");
inline const QString kNetdiskCopyName = QStringLiteral("百度网盘备份");
inline const QString kFtpCopyName = QStringLiteral("ftp服务器备份");
inline const QString kCopyIncomplete = QStringLiteral("备份设置不完整，未发送！");
// %1 the secret ("邮箱密码", "百度网盘授权码", "ftp密码").
inline const QString kCopySecretOfAnotherAccount = QStringLiteral(
    "本账户没有这项备份的%1（它由另一个账户保存，只有该账户能读取），未发送；"
    "请在【工具】→【备份配置】中重新输入%1并保存！");

// Heads the lines of the copies not made after an archive that was written.
inline const QString kCopiesFailedHeading = QStringLiteral("本地备份成功！但以下备份副本没有完成：");

}  // namespace backup
