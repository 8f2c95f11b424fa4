#pragma once
// Desktop-wide idle time from a desktop service on the session bus: GNOME's
// Mutter IdleMonitor or the freedesktop screen saver (KDE and others).
#include <QDBusConnection>
#include <QString>

#include "platform/os/IdleSource.h"

namespace plat::os {

class DBusIdleSource : public IdleSource {
 public:
  struct Method {
    QString service;
    QString path;
    QString interface;
    QString name;  // answers the idle time in milliseconds, no arguments
  };
  // org.gnome.Mutter.IdleMonitor GetIdletime on the core monitor.
  static Method MutterIdleMonitor();
  // org.freedesktop.ScreenSaver GetSessionIdleTime.
  static Method FreedesktopScreenSaver();

  // Asks `method` on `bus` at every call; a missing service, an error reply or
  // one that is no number answers nullopt.
  DBusIdleSource(const QDBusConnection& bus, Method method);

  std::optional<qint64> IdleMilliseconds() override;

 private:
  QDBusConnection m_bus;
  Method m_method;
};

}  // namespace plat::os
