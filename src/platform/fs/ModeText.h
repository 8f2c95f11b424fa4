#pragma once
// A file's permission and owner as the operator reads them in a box.
#include <sys/types.h>

#include <QString>

namespace plat::fs {

// A mode as `ls -l` shows it: "rwxr-xr-x", the set-uid, set-gid and sticky
// bits in the execute places ("rwxrwsr-x" for 2775; a capital where the
// execute bit is off: "rw-r-Sr--").
QString ModeText(mode_t mode);

// The account's name; its number when the system knows no name for it.
QString AccountName(uid_t uid);

}  // namespace plat::fs
