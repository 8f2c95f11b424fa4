/*
 * Works out how long the user has been idle from several sources tried in order, and decides
 * whether the idle lock is due. MakeDesktopIdleSource picks the sources that fit the running
 * session and hands them to a chain. The chain asks from the front on every call, so a source that
 * could not answer once is tried again the next time.
 */
#include "platform/os/IdleSource.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <vector>

#include "platform/os/DBusIdleSource.h"
#include "platform/os/EventFilterIdleSource.h"
#include "platform/os/X11IdleSource.h"

namespace plat::os {
namespace {

// Asks its sources in order; the first that answers wins.
class ChainIdleSource : public IdleSource {
 public:
  explicit ChainIdleSource(std::vector<std::unique_ptr<IdleSource>> sources)
      : m_sources(std::move(sources)) {}
  std::optional<qint64> IdleMilliseconds() override {
    for (const auto& source : m_sources) {
      if (const auto idle = source->IdleMilliseconds()) return idle;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::unique_ptr<IdleSource>> m_sources;
};

}  // namespace

std::unique_ptr<IdleSource> MakeIdleSourceChain(std::vector<std::unique_ptr<IdleSource>> sources) {
  return std::make_unique<ChainIdleSource>(std::move(sources));
}

std::unique_ptr<IdleSource> MakeDesktopIdleSource() {
  std::vector<std::unique_ptr<IdleSource>> sources;
  const QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected()) {
    sources.push_back(std::make_unique<DBusIdleSource>(session, DBusIdleSource::MutterIdleMonitor()));
    sources.push_back(std::make_unique<DBusIdleSource>(session, DBusIdleSource::FreedesktopScreenSaver()));
  }
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    sources.push_back(std::make_unique<X11IdleSource>());
  // Added without a condition, so the chain has a source even without a session bus or X11.
  sources.push_back(std::make_unique<EventFilterIdleSource>());
  return MakeIdleSourceChain(std::move(sources));
}

bool IdleLockDue(std::optional<qint64> idleMilliseconds, int idleLockMinutes) {
  if (idleLockMinutes < 1 || !idleMilliseconds) return false;
  // Division drops part seconds: for 1 minute, 59999 ms gives 59 and is not due, 60000 ms gives 60
  // and is.
  return *idleMilliseconds / 1000 >= qint64(idleLockMinutes) * 60;
}

}  // namespace plat::os
