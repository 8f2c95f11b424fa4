/*
 * Turns a mode into its nine-letter text and a user id into an account name.
 */
#include "platform/fs/ModeText.h"

#include <pwd.h>
#include <sys/stat.h>

namespace plat::fs {

QString ModeText(mode_t mode) {
  const char marks[] = "rwxrwxrwx";
  QString text;
  for (int bit = 0; bit < 9; ++bit) {
    // 0400 shifted right by bit walks from the owner's read bit to the others' execute bit.
    text += (mode & (0400 >> bit)) != 0 ? QLatin1Char(marks[bit]) : QLatin1Char('-');
  }
  const struct {
    mode_t special;
    int place;
    char mark;
  } specials[] = {{S_ISUID, 2, 's'}, {S_ISGID, 5, 's'}, {S_ISVTX, 8, 't'}};
  for (const auto& s : specials) {
    if ((mode & s.special) == 0) continue;
    const bool executable = text[s.place] == QLatin1Char('x');
    // Mode 4644 has no owner execute bit, so place 2 becomes 'S': "rwSr--r--".
    text[s.place] = QLatin1Char(executable ? s.mark : char(s.mark - 'a' + 'A'));
  }
  return text;
}

QString AccountName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // An entry too long for the buffer also falls back to the number.
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(uid);
}

}  // namespace plat::fs
