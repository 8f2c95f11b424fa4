/*
 * Runs SyncClockWithNtp against a one-shot UDP time server on the loopback and checks both its
 * result and the time it hands to the clock. The server answers from its own thread, while a
 * recording clock keeps the time it is given and returns a preset answer, so the machine's clock
 * is not set through it. The cases cover a clock that accepts the time, one that refuses it, and
 * no server at all.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <thread>

#include "data/ClockRefresh.h"
#include "platform/net/SntpClient.h"

namespace {

using data::kClockRefreshed;
using data::kClockRefreshFailed;
using data::SyncClockWithNtp;

// 2024-03-01 12:00:00 UTC in NTP seconds.
constexpr quint32 kServerSeconds = 1709294400u + 2208988800u;

// A time server on 127.0.0.1 that answers one request as a synchronised
// server at kServerSeconds.
class LocalTimeServer {
 public:
  LocalTimeServer() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back for Address.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Ends the wait after 10 s without a request, so the join in the destructor cannot hang.
    timeval tv{10, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_thread = std::thread([this] {
      unsigned char request[512];
      sockaddr_in peer{};
      socklen_t peerLen = sizeof peer;
      const ssize_t n =
          ::recvfrom(m_fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&peer), &peerLen);
      // Also covers the -1 of a timed-out receive.
      if (n < 48) return;
      unsigned char reply[48] = {};
      reply[0] = 0x24;  // no leap warning, version 4, server
      reply[1] = 2;     // stratum
      // Echoes the client's transmit timestamp as the originate timestamp, which ties the reply to
      // its request.
      for (int i = 0; i < 8; ++i) reply[24 + i] = request[40 + i];
      // Receive and transmit times, big-endian: i = 0 shifts by 24 and writes the top byte. The
      // fractions stay zero.
      for (int at : {32, 40}) {
        for (int i = 0; i < 4; ++i)
          reply[at + i] = static_cast<unsigned char>(kServerSeconds >> (24 - 8 * i));
      }
      ::sendto(m_fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&peer), peerLen);
    });
  }
  ~LocalTimeServer() {
    // The thread still uses m_fd, so it must finish before the close.
    m_thread.join();
    ::close(m_fd);
  }
  data::TimeServer Address() const { return {QStringLiteral("127.0.0.1"), m_port, 5000}; }

 private:
  int m_fd = -1;
  quint16 m_port = 0;
  std::thread m_thread;
};

class RecordingClock : public plat::net::ClockSetter {
 public:
  explicit RecordingClock(bool allowed) : m_allowed(allowed) {}
  bool Set(const QDateTime& utc) override {
    // Stored even when the answer is false, so a refused time can still be checked.
    m_set = utc;
    return m_allowed;
  }
  QDateTime m_set;

 private:
  bool m_allowed;
};

TEST(ClockRefresh, TheClockTakesTheServersTime) {
  LocalTimeServer server;
  RecordingClock clock(true);
  EXPECT_EQ(SyncClockWithNtp(server.Address(), &clock), kClockRefreshed);
  const QDateTime serverTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
  EXPECT_GE(clock.m_set, serverTime);
  EXPECT_LT(clock.m_set, serverTime.addSecs(5));
}

TEST(ClockRefresh, AClockTheSystemMayNotSetFails) {
  LocalTimeServer server;
  RecordingClock clock(false);
  EXPECT_EQ(SyncClockWithNtp(server.Address(), &clock), kClockRefreshFailed);
  EXPECT_TRUE(clock.m_set.isValid()) << "the time was obtained";
}

TEST(ClockRefresh, WithoutAServerNothingIsSet) {
  RecordingClock clock(true);
  data::TimeServer nowhere;
  nowhere.host = QStringLiteral("127.0.0.1");
  nowhere.port = 9;  // discard: nobody answers on the loopback
  nowhere.timeoutMs = 2000;
  EXPECT_EQ(SyncClockWithNtp(nowhere, &clock), kClockRefreshFailed);
  EXPECT_FALSE(clock.m_set.isValid());
}

}  // namespace
