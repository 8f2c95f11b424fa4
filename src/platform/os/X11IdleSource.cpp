/*
 * Holds one X display connection for the object's lifetime and asks the screen-saver extension how
 * long there has been no input; each query allocates and frees its own info block.
 */
#include "platform/os/X11IdleSource.h"

// X11 headers last: they define macros (None, Bool, Status) that clash with Qt.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace plat::os {

X11IdleSource::X11IdleSource(const QByteArray& displayName)
    : m_display(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData())) {
  int eventBase = 0, errorBase = 0;
  // The && keeps the extension query off a null display, so this one flag is enough to guard
  // IdleMilliseconds.
  m_hasExtension = m_display && XScreenSaverQueryExtension(m_display, &eventBase, &errorBase);
}

X11IdleSource::~X11IdleSource() {
  if (m_display) XCloseDisplay(m_display);
}

std::optional<qint64> X11IdleSource::IdleMilliseconds() {
  if (!m_hasExtension) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return std::nullopt;
  std::optional<qint64> idle;
  if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info)) idle = qint64(info->idle);
  XFree(info);
  return idle;
}

}  // namespace plat::os
