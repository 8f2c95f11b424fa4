#pragma once
// What the import wizard offers per import kind: the kind's texts, the system
// fields of the mapping page in their fixed order (a "*" in front marks a
// required field), the pre-selection of a sheet column for a field, and the
// result line of one imported or refused row.
#include <QList>
#include <QString>
#include <QStringList>

namespace tools {

enum ImportKind : int {
  kImportProducts = 0,  // built, but no command opens the wizard with it
  kImportCompanies = 1,
  kImportIncomeBills = 2,
  kImportExpenseBills = 3,
};

// One line of the field map: the system field, the sheet column chosen for it
// ("" = not mapped) and, for counterparties and products, the database column.
struct ImportMapLine {
  QString key;
  QString value;
  QString column;
};
using ImportMap = QList<ImportMapLine>;

// "往来单位资料", "收入单资料"...; the wizard's caption "导入" + entry; the
// template file below the program folder ("/Template/往来单位资料导入模板.xls").
QString ImportKindEntry(int kind);
QString ImportKindCaption(int kind);
QString ImportTemplateFile(int kind);

// The lines of the kind with empty values: counterparties and products with
// their database columns, bills with their captions only.
ImportMap ImportFieldLines(int kind);

// The first sheet column that matches the field `key`: equal to the key, equal
// to the key without its "*", or holding the key (with or without "*") in
// (), （）, [] or 【】. Exact comparisons; "" when none matches.
QString MatchSheetColumn(const QString& key, const QStringList& columns);

// The lines of the kind, each pre-set with its matching column.
ImportMap BuildImportMap(int kind, const QStringList& columns);

// The most characters a field's cell may hold: the bound of the column it
// fills where the table has one (codes 50, counterparty names 200, remarks and
// summaries 255), 255 for the other texts.
int ImportTextLimit(int kind, const QString& key);
// The reason of a row whose cell for `key` is longer than `limit`:
// "单位名称过长，不能超过200个字符！".
QString ImportTooLongText(const QString& key, int limit);

// Index of the first required line without a column; -1 when every one has one.
int FirstUnmappedRequired(const ImportMap& map);

// What the wizard answers when a required line has no column, for a sheet
// whose columns are named `columns` (its first row). A first row that names
// no field of the kind is no header (a title above it, most often): the
// answer says that this row was taken as the header and what it holds.
QString RequiredFieldsText(int kind, const QStringList& columns);

// The result line of a row: "导入成功！行(7)", "导入失败！第(2)笔支出单！保存失败！"...
// The reason follows (a failure's cause, a stored row's remark).
QString ImportResultLine(int kind, bool failed, int n, const QString& reason);
// The line of a row left out by the operator's choice: "未导入！第(2)笔收入单！" and why.
QString ImportLeftOutLine(int kind, int n, const QString& reason);

}  // namespace tools
