/*
 * Asks one D-Bus method for the desktop's idle time and turns the reply into milliseconds or
 * nullopt. Two factory functions describe the known methods; the constructor keeps one description
 * with the connection. Each query makes a fresh call, and nothing is cached in between.
 */
#include "platform/os/DBusIdleSource.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaType>

namespace plat::os {
namespace {

// The check runs on the GUI thread every few seconds: a service that hangs may
// hold it up this long, then the next source is asked.
constexpr int kCallTimeoutMs = 300;

}  // namespace

DBusIdleSource::Method DBusIdleSource::MutterIdleMonitor() {
  return {QStringLiteral("org.gnome.Mutter.IdleMonitor"),
          QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
          QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime")};
}

DBusIdleSource::Method DBusIdleSource::FreedesktopScreenSaver() {
  return {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime")};
}

DBusIdleSource::DBusIdleSource(const QDBusConnection& bus, Method method)
    : m_bus(bus), m_method(std::move(method)) {}

std::optional<qint64> DBusIdleSource::IdleMilliseconds() {
  if (!m_bus.isConnected()) return std::nullopt;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(m_method.service, m_method.path, m_method.interface, m_method.name);
  // Block waits without running the event loop; a time-out comes back as an error message, which
  // the type check below turns into nullopt.
  const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
  const QVariant value = reply.arguments().constFirst();
  // toLongLong would also convert a string such as "42", so the type is checked first.
  switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::LongLong:
      break;
    default:
      return std::nullopt;
  }
  const qint64 idle = value.toLongLong();
  // An unsigned value above 2^63 - 1 turns negative in the conversion and ends here too.
  if (idle < 0) return std::nullopt;
  return idle;
}

}  // namespace plat::os
