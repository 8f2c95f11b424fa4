#pragma once
// Setting the computer's clock from a public internet time server: one SNTP
// exchange, the clock set from the answer, a result text for the operator.
#include <QString>

namespace plat::net {
class ClockSetter;
}

namespace data {

inline const QString kClockRefreshed = QStringLiteral("刷新成功！");
inline const QString kClockRefreshFailed = QStringLiteral("刷新失败！");

struct TimeServer {
  QString host = QStringLiteral("ntp.aliyun.com");
  quint16 port = 123;
  int timeoutMs = 10000;
};

// "刷新成功！" when a time was obtained and the clock was set to it, else
// "刷新失败！" (no answer, network error, unusable answer, or a system that
// refuses to set the clock). Nothing is logged or raised. Callable from any
// thread. A null setter sets the system clock.
QString SyncClockWithNtp(const TimeServer& server = {}, plat::net::ClockSetter* setter = nullptr);

}  // namespace data
