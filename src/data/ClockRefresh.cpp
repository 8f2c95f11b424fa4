#include "data/ClockRefresh.h"

#include "platform/net/SntpClient.h"

namespace data {

QString SyncClockWithNtp(const TimeServer& server, plat::net::ClockSetter* setter) {
  try {
    const plat::net::NtpAnswer answer = plat::net::QuerySntp(server.host, server.port, server.timeoutMs);
    if (!answer.ok) return kClockRefreshFailed;
    plat::net::SystemClockSetter systemClock;
    plat::net::ClockSetter& clock = setter ? *setter : systemClock;
    return clock.Set(answer.utc) ? kClockRefreshed : kClockRefreshFailed;
  } catch (...) {
    // The answer is the failure text, which the caller shows; the clock stays as it was.
    return kClockRefreshFailed;
  }
}

}  // namespace data
