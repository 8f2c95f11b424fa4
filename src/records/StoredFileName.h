#pragma once
// The one rule for the names under which attachment files are stored in the
// attachment folder. The windows make every new name with StoredFileName; the
// save engine, the viewers and the delete accept a name only when
// IsSafeStoredName holds, so a name that is stored can always be shown and
// removed again.
#include <QString>

namespace records {

// The longest stored name, in UTF-8 bytes: a file name takes 255, and the
// picture variants put two more characters ("u_", "l_"...) in front of it.
inline constexpr int kMaxStoredNameBytes = 253;

// `base` (letters, digits and "_") followed by the extension of `sourceName`
// (from its last ".", lower-cased a to z): control characters, "/" and "\" in
// it become "_", and a long extension is cut at its end so that the whole name
// keeps within kMaxStoredNameBytes. No extension without a "." in the name.
QString StoredFileName(const QString& base, const QString& sourceName);

// A name that stays inside the attachment folder and that every file system
// takes: not empty, not "." or "..", no "/" or "\", no control characters,
// at most kMaxStoredNameBytes UTF-8 bytes.
bool IsSafeStoredName(const QString& fileName);

}  // namespace records
