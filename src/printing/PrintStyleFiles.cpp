/*
 * Copies, restores and deletes the template files that belong to print styles. File names from
 * style rows pass through TemplatePath and SafeTemplateName before they reach the disk. Outcomes
 * go back as a flag or as text for the operator, and nothing is shown from here.
 */
#include "printing/PrintStyleFiles.h"

#include <QFile>
#include <QFileInfo>

#include "core/DeleteWithReferenceCheck.h"
#include "core/ErrorLog.h"
#include "platform/fs/Files.h"
#include "printing/BillPrintEngine.h"

namespace printing {

namespace {

// The old target stays whole unless the new copy is complete.
bool ReplaceFileWith(const QString& source, const QString& target) {
  // The source is checked first, so a missing file or the empty path of a refused name never
  // starts a copy.
  return QFileInfo(source).isFile() && plat::fs::CopyFileReplace(source, target);
}

}  // namespace

bool ExportStyleTemplate(const QString& printFile, const QString& target) {
  return !printFile.isEmpty() && ReplaceFileWith(TemplatePath(printFile), target);
}

QString RestoreDefaultTemplate(int styleKind, const QString& printFile) {
  const QString sample = SampleTemplatePath(styleKind);
  // The sample is tested before the name, so an unknown kind gives this message even when the name
  // would be refused too.
  if (sample.isEmpty() || !QFileInfo(sample).isFile()) return QStringLiteral("样式文件不存在或丢失！");
  if (!SafeTemplateName(printFile)) return kUnsafeTemplateName;
  return ReplaceFileWith(sample, TemplatePath(printFile)) ? QStringLiteral("恢复成功！")
                                                          : QStringLiteral("恢复失败！");
}

QString DeleteStyles(const QList<StyleRowToDelete>& rows,
                     const std::function<void(int printcfgid)>& deleted) {
  QString result;
  try {
    // Messages follow this order as well: if rows 2 and 5 stay, row 5 is listed first.
    for (int i = rows.size() - 1; i >= 0; --i) {
      const StyleRowToDelete& row = rows.at(i);
      const QString reason = core::DeleteWithReferenceCheck(
          QStringLiteral("pr_printcfg"), QStringLiteral("printcfgid=") + QString::number(row.printcfgid));
      if (!reason.isEmpty()) {
        result += QStringLiteral("序号") + QString::number(row.rowNumber) + QStringLiteral("：") + reason +
                  QStringLiteral("\r\n");
        continue;
      }
      // An empty reason means the row is gone. Only then is the template removed, so a style that
      // stays keeps its file.
      if (deleted) deleted(row.printcfgid);
      // A template that is already gone, or cannot go, is passed over; a name
      // that leads out of the template folder touches no file.
      if (SafeTemplateName(row.PrintFile)) QFile::remove(TemplatePath(row.PrintFile));
    }
  } catch (const std::exception& e) {
    // Rows deleted before the error stay deleted, and the lines gathered for earlier rows are kept
    // in front of this one.
    result += QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！\r\n");
  }
  return result;
}

}  // namespace printing
