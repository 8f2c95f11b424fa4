#pragma once
// The form every text the operator reads takes, whoever built it: a sentence
// of the program's ends with "！" (a question with "？"), never with "。" nor
// with two texts' marks ("。！"), a command or folder is named in 【…】, and what
// follows "详细信息：" on its line is the program's own words (DetailInOwnWords).
// What is taken out of a detail goes to the hook the program sets
// (SetDetailLogHook). A text that ends with a mark of its own ("请慎重！！！"),
// a bare name or a file name stays as it is.
#include <QString>
#include <functional>

#include "platform/base/OperatorWords.h"

namespace plat::ui {

enum class TextKind { Statement, Question };

inline const QString kDetailMark = QStringLiteral("详细信息：");
inline const QString kDetailInErrorLog = QStringLiteral("原因已写入错误日志！");

QString ShownTextForm(const QString& text, TextKind kind = TextKind::Statement);

// What the operator reads of one line after "详细信息：". The line is the
// program's own words unless, outside the names it quotes in 【…】 and the
// paths it names, it holds a library's or the engine's text: two English
// words in a row, a table or column name (words joined by "_"), or Latin
// letters without a Chinese word. Such a line is for the error log whole: the
// operator reads kDetailInErrorLog. In a line of the program's words, a path
// the operator's own words (OperatorWords) stays whole, and any other path, the
// program's own (a work file, config.ini, the data folder), is shown as its
// file name. `forLog` is set when the line read is not the line given: the
// caller keeps the given line in the error log.
QString DetailInOwnWords(const QString& detail, bool* forLog = nullptr);

// Marks of the operator's own words (platform/base/OperatorWords.h).
using plat::OperatorWords;
using plat::WithoutOwnWordsMarks;

// The text as a box lays it out in lines: a size never breaks from its unit
// ("0.4 MB" keeps a no-break space), and a path named in 【…】 never breaks
// inside (a word joiner, U+2060, between its characters, as kept books'
// names have): the operator reads each whole on one line.
QString KeptWholeInLines(const QString& text);

// Receives each detail taken out of a shown text, "详细信息：" and all. Empty: dropped.
void SetDetailLogHook(std::function<void(const QString& detail)> hook);

}  // namespace plat::ui
