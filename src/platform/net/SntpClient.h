#pragma once
// One SNTP exchange over UDP and the setting of the system clock.
#include <QDateTime>
#include <QString>

namespace plat::net {

struct NtpAnswer {
  bool ok = false;
  QDateTime utc;  // the server's time plus half the round trip
};

// One request (version 4, client mode) to host:port; the answer must come from
// that peer within timeoutMs, echo our request, be a synchronised server reply
// and carry a transmit time. Every failure (name, network, time-out, unusable
// reply) gives ok = false; nothing is raised.
NtpAnswer QuerySntp(const QString& host, quint16 port, int timeoutMs);

// An NTP timestamp (seconds since 1900 and a 32-bit fraction) as UTC; seconds
// below 2^31 belong to the era that starts in 2036.
QDateTime NtpTimestampToUtc(quint32 seconds, quint32 fraction);

class ClockSetter {
 public:
  virtual ~ClockSetter() = default;
  // True when the system clock now shows this time.
  virtual bool Set(const QDateTime& utc) = 0;
};

// clock_settime(CLOCK_REALTIME): needs the right to set the time (an ordinary
// desktop user gets a refusal, answered with false).
class SystemClockSetter : public ClockSetter {
 public:
  bool Set(const QDateTime& utc) override;
};

}  // namespace plat::net
