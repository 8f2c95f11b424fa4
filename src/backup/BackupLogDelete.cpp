#include "backup/BackupLogDelete.h"

#include <QFile>
#include <QFileInfo>

#include "core/DeleteWithReferenceCheck.h"
#include "core/ErrorLog.h"

namespace backup {
namespace {

QString FailureLine(int number) { return QStringLiteral("序号%1：删除失败！\r\n").arg(number); }

// The archive's name while its log row is being deleted: the file is moved
// aside first, so a file that cannot be removed is known before the row goes.
QString AsideName(const QString& file) { return file + QStringLiteral(".deleting"); }

}  // namespace

BackupLogDeleteResult DeleteBackupLogRows(const QVector<BackupLogRow>& rows) {
  BackupLogDeleteResult result;
  try {
    for (const BackupLogRow& row : rows) {
      const bool hasFile = !row.bakfile.isEmpty() && QFileInfo::exists(row.bakfile);
      const QString aside = AsideName(row.bakfile);
      if (hasFile) {
        QFile::remove(aside);
        if (!QFile::rename(row.bakfile, aside)) {
          core::WriteErrorLog(QStringLiteral("A_10003"), QStringLiteral("备份文件无法删除：") + row.bakfile);
          result.text += FailureLine(row.number);
          continue;
        }
      }
      const QString reason = core::DeleteWithReferenceCheck(QStringLiteral("xt_baklog"),
                                                            QStringLiteral("baklogid=%1").arg(row.baklogid));
      if (!reason.isEmpty()) {
        if (hasFile) QFile::rename(aside, row.bakfile);
        result.text += QStringLiteral("序号%1：").arg(row.number) + reason + QStringLiteral("\r\n");
        continue;
      }
      if (hasFile && !QFile::remove(aside)) {
        // The row is gone; the archive stays under its own name.
        QFile::rename(aside, row.bakfile);
        core::WriteErrorLog(QStringLiteral("A_10003"), QStringLiteral("备份文件无法删除：") + row.bakfile);
        result.text += FailureLine(row.number);
      }
      result.deletedIds << row.baklogid;
    }
  } catch (const std::exception& e) {
    result.text += QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！\r\n");
  }
  return result;
}

}  // namespace backup
