#pragma once
// Saving a print style from the print-style editor: a new style (its
// template copied into the Print folder under a file name of its own, then a
// pr_printcfg row with a new key) or a changed name, custom title, remark or
// default mark of an existing one.
//
// A new style never overwrites a template: the name is checked first, the
// file gets a number that no style and no file in the Print folder uses, and
// the copy is removed again when the row cannot be stored.
#include <QString>

namespace plat::db {
class MemTable;
}

namespace printing {

// What the editor shows, read on the GUI thread before the save starts.
struct PrintStyleEntry {
  int EditMode = 0;           // 0 add (also an import), any other value change
  int PrintCfgId = 0;         // change: the row's key
  int StyleKind = 0;          // flag: 0 income, 1 expense
  QString stylename;          // Edit1
  QString MydefineName;       // Edit2
  QString remark;             // Edit4
  QString PrintFile;          // Edit3 (add): the proposed template file name
  QString DefaultName;        // ComboBox1 text (add)
  bool defaultstyle = false;  // CheckBox1
  int NextCurNo = 0;          // add: the proposed number
  QString TemplateSource;     // add: the file copied as the new template
  // change: the row as the editor loaded it
  QString loadedStylename;
  QString loadedMydefineName;
  QString loadedRemark;
  bool loadedDefault = false;
};

// "ss_sale_s" for income, "ss_sale_f" for expense.
QString TemplateStem(int styleKind);
// Stem + number + ".fr3".
QString StyleFileName(int styleKind, int number);
// The first number from `from` on whose file name no pr_printcfg row names
// and no file in the Print folder has. Throws DbError when the rows cannot be read.
int FreeStyleNumber(int styleKind, int from);

// Result: "" saved, "no" nothing changed (change mode), otherwise the message
// to show ("样式名称重复！", "保存失败！", "保存失败！该样式不存在！",
// "保存失败！样式名称重复！"). After a save `saved` holds the stored row (all
// columns). Any thread.
QString SavePrintStyle(const PrintStyleEntry& entry, plat::db::MemTable* saved);

}  // namespace printing
