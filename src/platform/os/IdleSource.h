#pragma once
// Time since the last keyboard or mouse input, for the idle lock.
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

namespace plat::os {

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Milliseconds without input; nullopt when this source cannot tell.
  virtual std::optional<qint64> IdleMilliseconds() = 0;
};

// Asks the sources in order; the first that answers wins, nullopt when none does.
std::unique_ptr<IdleSource> MakeIdleSourceChain(std::vector<std::unique_ptr<IdleSource>> sources);

// The user's desktop as a whole where the desktop tells: its idle monitor on the
// session bus (GNOME's Mutter, then the freedesktop screen saver of KDE and
// others), then the X11 screen-saver extension on an X11 display; else input to
// this program only (an application-wide event filter). Create on the GUI thread
// after the application object.
std::unique_ptr<IdleSource> MakeDesktopIdleSource();

// The idle test: a lock is due when idleLockMinutes >= 1 and the whole idle
// seconds reach idleLockMinutes * 60.
bool IdleLockDue(std::optional<qint64> idleMilliseconds, int idleLockMinutes);

}  // namespace plat::os
