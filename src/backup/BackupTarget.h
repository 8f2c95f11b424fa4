#pragma once
// Which files a backup archive may be written over: never the program's own
// working files, whatever the operator picks in the save dialog.
#include <QString>

#include "platform/fs/NewEntries.h"

namespace backup {

inline const QString kStagingTargetRefused = QStringLiteral("备份文件不能保存在临时文件夹中，请重新选择！");
inline const QString kOwnFileTargetRefused =
    QStringLiteral("备份文件不能覆盖本软件的数据文件、配置文件或程序文件，请重新选择！");
inline const QString kOwnFolderTargetRefused = QStringLiteral(
    "备份文件不能保存在本软件的数据文件夹或程序文件夹中，请保存到【自动备份数据】文件夹或其他文件夹！");

// The refusal text for an archive path, or "" when it may be written:
// kStagingTargetRefused for a path inside the staging folder;
// kOwnFileTargetRefused for a database file of the data folder (".mdb" and
// its journal files, the work files "temp.mdb" and "bak"), its "config.ini",
// the program itself, and any file that exists below its Print, Print_bak or
// ErrorLog folders, elsewhere in the data folder outside its backup folders
// ("自动备份数据" and `configuredFolder`, the configured B_path), in the
// program's own folder or in the install folder; kOwnFolderTargetRefused for
// a new name in one of those folders. Links are resolved first.
// A configured folder that RefusedBackupFolder refuses is no backup folder.
// Then, as nothing of the program's is at stake: OpenBackupFolderText for a
// folder in which, or on whose path, another account may rename or remove
// entries (plat::fs::FolderOpenToOthers: that account could swap the
// archive, or the folder it lies in, for one of its own); and
// plat::fs::NameOfAnotherAccountText for a name another account holds (a
// link or a file of its own at the archive's name).
QString RefusedBackupTarget(const QString& archivePath, const QString& configuredFolder = QString());

// "备份文件夹【<folder>】[所在的文件夹【<open>】]属于其他账户（<account>）/其他账户也可以写入，
// 其中的备份文件可能被其他账户替换或删除，本软件不在这里备份！请选择只有本账户可以写入的文件夹
// [，或执行【chmod go-w "<open>"】后再备份]！": the command where the open folder is this account's.
QString OpenBackupFolderText(const QString& folder, const plat::fs::OpenFolder& open);

inline const QString kOwnFolderRefused = QStringLiteral(
    "本地备份路径不能是本软件自己的文件夹（临时文件、打印样式、模板、网页、附件等），请重新选择！");

// The refusal text for a backup folder (B_path), or "" when it may be one:
// kOwnFolderRefused for the data folder itself, the staging folder, one of
// the program's working folders inside the data folder (Print, Print_bak,
// ErrorLog, Template, Navigator, MyFile, MyWeb, Filetype, Tmp and the picture
// and camera work folders) or a folder below one of them, and the program's
// own and install folders. The data folder's 自动备份数据 and folders the
// operator made there may be chosen. Links are resolved first.
QString RefusedBackupFolder(const QString& folder);

}  // namespace backup
