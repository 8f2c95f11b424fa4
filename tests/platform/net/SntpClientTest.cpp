/*
 * Checks QuerySntp against a UDP server on the loopback address, and NtpTimestampToUtc against
 * fixed calendar dates. Each query test starts a FakeSntpServer with a function that turns the
 * request into a reply, then passes the server's port to QuerySntp. GoodReply builds the valid
 * 48-byte answer, and the failure cases damage one part of it at a time. The server handles a
 * single datagram on its own thread, so every query needs a new server.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <functional>
#include <thread>

#include "LocalHttpServer.h"
#include "platform/net/SntpClient.h"

namespace {

using plat::net::NtpTimestampToUtc;
using plat::net::QuerySntp;

// 2024-03-01 12:00:00 UTC in NTP seconds.
constexpr quint32 kServerSeconds = 1709294400u + 2208988800u;

// Writes v with its high byte first, the NTP wire order: kServerSeconds is 3918283200, or
// 0xE98C41C0, and is stored as E9 8C 41 C0.
void PutU32(QByteArray& packet, int at, quint32 v) {
  for (int i = 0; i < 4; ++i) packet[at + i] = char(v >> (24 - 8 * i));
}

// A good server reply to a request: version 4, server mode, stratum 2, the
// request's transmit field echoed, received and sent at kServerSeconds.
QByteArray GoodReply(const QByteArray& request) {
  QByteArray reply(48, '\0');
  // 0x24 is 00 100 100 in bits: leap indicator 0, version 4, mode 4 (server).
  reply[0] = char(0x24);
  reply[1] = 2;
  reply.replace(24, 8, request.mid(40, 8));
  // Bytes 32 and 40 start the receive and transmit timestamps. Their fraction words stay zero, so
  // both mean exactly 12:00:00.
  PutU32(reply, 32, kServerSeconds);
  PutU32(reply, 40, kServerSeconds);
  return reply;
}

// One-shot UDP server on 127.0.0.1: answers the first datagram with reply(request),
// or not at all when reply returns an empty array.
class FakeSntpServer {
 public:
  explicit FakeSntpServer(std::function<QByteArray(const QByteArray&)> reply) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so bind lets the system pick a free one and getsockname reads
    // it back.
    socklen_t len = sizeof addr;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    timeval tv{10, 0};  // never outlive a failed test by long
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The socket is bound before the thread starts, so a request that arrives ahead of recvfrom
    // waits in the socket's queue.
    m_thread = std::thread([this, reply] {
      char buffer[512];
      sockaddr_in peer{};
      socklen_t peerLen = sizeof peer;
      const ssize_t n =
          ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &peerLen);
      // A receive timeout returns -1 and ends the thread without an answer.
      if (n <= 0) return;
      const QByteArray answer = reply(QByteArray(buffer, int(n)));
      if (!answer.isEmpty()) {
        ::sendto(m_fd, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<sockaddr*>(&peer),
                 peerLen);
      }
    });
  }
  ~FakeSntpServer() {
    // The thread uses m_fd, so it must end before the descriptor is closed. A std::thread
    // destroyed while still joinable would terminate the process.
    m_thread.join();
    ::close(m_fd);
  }
  quint16 Port() const { return m_port; }

 private:
  int m_fd = -1;
  quint16 m_port = 0;
  std::thread m_thread;
};

TEST(Sntp, GoodReplyGivesTheServerTime) {
  QByteArray seen;
  FakeSntpServer server([&seen](const QByteArray& request) {
    seen = request;
    return GoodReply(request);
  });
  QElapsedTimer call;
  call.start();
  const auto answer = QuerySntp(QStringLiteral("127.0.0.1"), server.Port(), 5000);
  const qint64 callMs = call.elapsed();
  ASSERT_TRUE(answer.ok);
  ASSERT_EQ(seen.size(), 48);
  EXPECT_EQ(quint8(seen[0]), 0x23) << "version 4, client mode";
  const QDateTime serverTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
  EXPECT_GE(answer.utc, serverTime);
  // The measured call contains the whole round trip, so half of it is an upper bound. The extra
  // millisecond covers the integer division: 7 ms gives 3 + 1 = 4.
  EXPECT_LE(answer.utc, serverTime.addMSecs(callMs / 2 + 1)) << "plus half the round trip";
}

TEST(Sntp, UnusableRepliesFail) {
  struct Case {
    const char* name;
    std::function<void(QByteArray&)> spoil;
  };
  // 0x23 is mode 3 (client) and 0xE4 sets both leap bits. Byte 27 lies inside the echoed timestamp
  // at 24 to 31, and 47 bytes is one short of a packet. A cleared reply is not sent, so that query
  // has to run into its 300 ms timeout.
  const Case cases[] = {
      {"kiss of death (stratum 0)", [](QByteArray& r) { r[1] = 0; }},
      {"client mode", [](QByteArray& r) { r[0] = char(0x23); }},
      {"clock not synchronised", [](QByteArray& r) { r[0] = char(0xE4); }},
      {"not our request", [](QByteArray& r) { r[27] = char(r[27] ^ 0x55); }},
      {"too short", [](QByteArray& r) { r.truncate(47); }},
      {"no transmit time", [](QByteArray& r) { r.replace(40, 8, QByteArray(8, '\0')); }},
      {"no answer at all", [](QByteArray& r) { r.clear(); }},
  };
  for (const Case& c : cases) {
    FakeSntpServer server([&c](const QByteArray& request) {
      QByteArray reply = GoodReply(request);
      c.spoil(reply);
      return reply;
    });
    EXPECT_FALSE(QuerySntp(QStringLiteral("127.0.0.1"), server.Port(), 300).ok) << c.name;
  }
  EXPECT_FALSE(QuerySntp(QStringLiteral("127.0.0.1"), nettest::UnusedPort(), 5000).ok) << "nobody listens";
}

TEST(Sntp, TimestampsOfBothEras) {
  struct Case {
    quint32 seconds, fraction;
    QDateTime utc;
  };
  // 2208988800 is the number of seconds from 1900 to 1970, and the fraction 0x80000000 is half of
  // 2^32, so 500 ms. The 32-bit count wraps in 2036: 0 must come one second after 0xFFFFFFFF, not
  // back in 1900.
  const Case cases[] = {
      {2208988800u, 0, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)},
      {kServerSeconds, 0x80000000u, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 500), Qt::UTC)},
      {0xFFFFFFFFu, 0, QDateTime(QDate(2036, 2, 7), QTime(6, 28, 15), Qt::UTC)},
      {0u, 0, QDateTime(QDate(2036, 2, 7), QTime(6, 28, 16), Qt::UTC)},  // the next era begins
      {86400u, 0, QDateTime(QDate(2036, 2, 8), QTime(6, 28, 16), Qt::UTC)},
  };
  for (const Case& c : cases) EXPECT_EQ(NtpTimestampToUtc(c.seconds, c.fraction), c.utc) << c.seconds;
}

}  // namespace
