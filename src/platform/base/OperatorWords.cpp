/*
 * Wraps a text in the two marks and strips them again.
 */
#include "platform/base/OperatorWords.h"

namespace plat {

QString OperatorWords(const QString& words) { return kOwnWordsOpen + words + kOwnWordsClose; }

QString WithoutOwnWordsMarks(const QString& text) {
  QString out = text;
  // Every occurrence goes, nested or unpaired ones too.
  out.remove(kOwnWordsOpen);
  out.remove(kOwnWordsClose);
  return out;
}

}  // namespace plat
