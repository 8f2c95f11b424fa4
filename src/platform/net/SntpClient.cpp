#include "platform/net/SntpClient.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstring>
#include <ctime>

namespace plat::net {
namespace {

constexpr int kPacketSize = 48;
constexpr qint64 kEra0Offset = 2208988800LL;  // seconds from 1900-01-01 to 1970-01-01
constexpr qint64 kEraLength = 4294967296LL;

quint32 ReadU32(const unsigned char* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Milliseconds of an NTP timestamp from 1900 (the era resolved as above).
qint64 NtpMilliseconds(quint32 seconds, quint32 fraction) {
  const qint64 s = (seconds & 0x80000000u) ? qint64(seconds) : qint64(seconds) + kEraLength;
  return s * 1000 + ((qint64(fraction) * 1000) >> 32);
}

class Socket {
 public:
  explicit Socket(int fd) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

// A connected UDP socket to the first address of host that accepts one.
int ConnectUdp(const QString& host, quint16 port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &list) != 0) {
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  return fd;
}

}  // namespace

QDateTime NtpTimestampToUtc(quint32 seconds, quint32 fraction) {
  return QDateTime::fromMSecsSinceEpoch(NtpMilliseconds(seconds, fraction) - kEra0Offset * 1000, Qt::UTC);
}

NtpAnswer QuerySntp(const QString& host, quint16 port, int timeoutMs) {
  Socket socket(ConnectUdp(host, port));
  if (socket.fd() < 0) return {};
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  if (setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return {};

  // The transmit field carries a random value instead of our clock: the reply must
  // echo it as its originate time, which rejects stray and forged answers.
  unsigned char request[kPacketSize] = {};
  request[0] = 0x23;  // LI 0, version 4, mode 3 (client)
  const quint64 nonce = QRandomGenerator::system()->generate64() | 1;
  for (int i = 0; i < 8; ++i) request[40 + i] = static_cast<unsigned char>(nonce >> (56 - 8 * i));

  QElapsedTimer roundTrip;
  roundTrip.start();
  if (::send(socket.fd(), request, kPacketSize, 0) != kPacketSize) return {};
  unsigned char reply[512];
  const ssize_t got = ::recv(socket.fd(), reply, sizeof reply, 0);
  const qint64 elapsedMs = roundTrip.elapsed();
  if (got < kPacketSize) return {};

  const int leap = reply[0] >> 6, mode = reply[0] & 0x07, stratum = reply[1];
  if (leap == 3 || mode != 4 || stratum == 0 || stratum > 15) return {};
  if (std::memcmp(reply + 24, request + 40, 8) != 0) return {};
  const quint32 txSeconds = ReadU32(reply + 40), txFraction = ReadU32(reply + 44);
  if (txSeconds == 0 && txFraction == 0) return {};
  const qint64 received = NtpMilliseconds(ReadU32(reply + 32), ReadU32(reply + 36));
  const qint64 transmitted = NtpMilliseconds(txSeconds, txFraction);
  // Round trip = our elapsed time less the time the server held the request.
  const qint64 serverHold = qBound<qint64>(0, transmitted - received, elapsedMs);
  return {true, NtpTimestampToUtc(txSeconds, txFraction).addMSecs((elapsedMs - serverHold) / 2)};
}

bool SystemClockSetter::Set(const QDateTime& utc) {
  if (!utc.isValid()) return false;
  const qint64 ms = utc.toMSecsSinceEpoch();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

}  // namespace plat::net
