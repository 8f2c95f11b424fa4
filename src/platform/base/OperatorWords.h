#pragma once
// Words of the operator's own in a text the program builds: a file or folder
// he chose or typed, a name he entered. Whoever builds a text from what the
// operator gave marks it here, so that the shown form of a box's detail
// (plat::ui::DetailInOwnWords) shows it whole, paths and Latin letters alike,
// where it would show a path of the program's own as its file name and put
// engine words in the error log. The marks are Unicode's invisible isolates
// (U+2068, U+2069); the boxes show the text without them.
#include <QChar>
#include <QString>

namespace plat {

inline constexpr QChar kOwnWordsOpen(0x2068);   // FIRST STRONG ISOLATE
inline constexpr QChar kOwnWordsClose(0x2069);  // POP DIRECTIONAL ISOLATE

QString OperatorWords(const QString& words);
// The text without the marks of OperatorWords.
QString WithoutOwnWordsMarks(const QString& text);

}  // namespace plat
