#pragma once
// The form every text the operator reads takes, whoever built it: a sentence
// of the program's ends with "！" (a question with "？"), never with "。" nor
// with two texts' marks ("。！"), a command or folder is named in 【…】, and what
// follows "详细信息：" on its line is the program's own words. A library's or
// the engine's text there (English words, a table name, a path) is for the
// error log: the operator reads kDetailInErrorLog in its place, and the text
// goes to the hook the program sets (SetDetailLogHook). A text that ends with
// a mark of its own ("请慎重！！！"), a bare name or a file name stays as it is.
#include <QString>
#include <functional>

namespace plat::ui {

enum class TextKind { Statement, Question };

inline const QString kDetailMark = QStringLiteral("详细信息：");
inline const QString kDetailInErrorLog = QStringLiteral("原因已写入错误日志！");

QString ShownTextForm(const QString& text, TextKind kind = TextKind::Statement);

// True for a detail that is not for the operator's eyes: it holds a path, a
// table or column name (words joined by "_"), two English words in a row, or
// Latin letters without a Chinese word. A file's or a product's name among
// Chinese words ("文件【a.xlsx】不是Excel工作簿") is the program's own.
bool IsEngineDetail(const QString& detail);

// Receives each detail taken out of a shown text, "详细信息：" and all. Empty: dropped.
void SetDetailLogHook(std::function<void(const QString& detail)> hook);

}  // namespace plat::ui
