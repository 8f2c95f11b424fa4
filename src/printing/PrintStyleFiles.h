#pragma once
// The template files behind the print styles: a copy of a style's template
// saved elsewhere, the factory sample put back in place of a style's
// template, and styles deleted together with their templates.
#include <QList>
#include <QString>
#include <functional>

namespace printing {

// 导出样式: the style's template to `target`. False when it could not be written.
bool ExportStyleTemplate(const QString& printFile, const QString& target);

inline const QString kUnsafeTemplateName =
    QStringLiteral("样式文件名不合法（含有“/”、“\\”或“..”），已拒绝！");

// 恢复默认: the factory sample of `styleKind` in place of the style's
// template. Returns the message to show: "样式文件不存在或丢失！" (no sample;
// the template is untouched), kUnsafeTemplateName (a file name that leads out
// of the template folder; nothing is written), "恢复成功！", or "恢复失败！"
// (the template is untouched).
QString RestoreDefaultTemplate(int styleKind, const QString& printFile);

// A style ticked in the list: its row number as the grid shows it (from 1),
// its key and its template file.
struct StyleRowToDelete {
  int rowNumber = 0;
  int printcfgid = 0;
  QString PrintFile;
};

// 删除样式: the rows from the last to the first, each committed by itself;
// a deleted row's template goes with it, and `deleted` is told its key (from
// the calling thread). Returns one line per row that stayed
// ("序号<n>：删除失败！\r\n"), or "操作失败：<message>！\r\n" for an error
// that ends the walk; empty when every row went.
QString DeleteStyles(const QList<StyleRowToDelete>& rows, const std::function<void(int printcfgid)>& deleted);

}  // namespace printing
