#pragma once
// Why a write failed, in the operator's words, and whether a folder takes a
// write at all.
#include <QString>

namespace plat::fs {

// The cause of a failed write for a system error number (errno): "磁盘空间不足"
// for a full disk or quota, "磁盘或文件夹为只读" for a read-only file system,
// "没有写入权限" for refused access, "文件大小超出系统限制" for a file the system
// will not let grow, "磁盘读写错误" for an input/output error, "文件正被其他程序使用"
// for a busy file, "文件路径太长" for a name the system refuses as too long,
// else "系统错误（错误码N）" (the system's own text goes to the error log with
// the message). Empty for 0.
QString WriteFailureCause(int systemError);

// What the operator reads when a file cannot be created or written:
// "无法写入文件【<path>】：<cause>！". The cause is WriteFailureCause of the
// error number; without one (0) it is found on the spot: "文件为只读" for a
// read-only file, else what FolderWriteFailure says of its folder; without
// any cause "无法写入文件【<path>】！".
QString FileWriteFailureText(const QString& path, int systemError = 0);

// Writes a small file in the folder and removes it again: "" when that worked,
// else the cause of the failure as WriteFailureCause gives it ("文件夹不存在"
// for a folder that is not there).
QString FolderWriteFailure(const QString& folder);

// What the operator reads when the program's data folder takes no write:
// "数据文件夹不能写入：<folder>\n原因：<cause>"; on a full disk
// "数据文件夹所在的磁盘空间已满：<folder>\n腾出空间之前不能保存数据".
QString DataFolderNotWritableText(const QString& folder, const QString& cause);

}  // namespace plat::fs
