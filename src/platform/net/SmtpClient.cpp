#include "platform/net/SmtpClient.h"

#include <curl/curl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "platform/base/AppException.h"
#include "platform/net/NetFailure.h"

namespace plat::net {
namespace {

using Clock = std::chrono::steady_clock;

// What the client waits for now; each has its own bound.
enum class Wait { Greeting, Reply, LoginReply, Upload, Acceptance };

struct Exchange {
  curl_socket_t socket = CURL_SOCKET_BAD;  // the connection to the server
  const SmtpSettings* settings = nullptr;
  const QByteArray* message = nullptr;
  qsizetype sent = 0;
  QByteArray lastReply;    // the last line the server sent
  QByteArray lastCommand;  // the first word of the last command sent (never its arguments)
  QByteArray ehlo;         // the reply to the latest EHLO
  bool inEhlo = false;
  bool inLogin = false;   // AUTH sent, its outcome not yet known
  bool loggedIn = false;  // a 235 reply came
  bool refusedNoLogin = false;
  Wait wait = Wait::Greeting;
  Clock::time_point since = Clock::now();
  bool timedOut = false;
  Wait timedOutAt = Wait::Greeting;
};

int LimitMs(const Exchange& ex, Wait wait) {
  switch (wait) {
    case Wait::Greeting:
      return ex.settings->connectMs + ex.settings->replyMs;
    case Wait::Reply:
      return ex.settings->replyMs;
    case Wait::LoginReply:
    case Wait::Acceptance:
      return ex.settings->loginMs;
    case Wait::Upload:
      break;
  }
  return -1;  // bounded by the low-speed limit instead
}

// Watches the conversation: what the last EHLO offered, whether a login
// succeeded, and when the client began to wait for the server. Of what the
// client sends only the command word is kept: the login lines never are.
int Watch(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  if (type == CURLINFO_HEADER_OUT) {
    const QByteArray line(data, qsizetype(std::min<size_t>(size, 16)));
    const QByteArray word = line.split(' ').first().trimmed().toUpper();
    ex->inEhlo = word == "EHLO";
    if (ex->inEhlo) ex->ehlo.clear();
    if (word == "AUTH") ex->inLogin = true;
    if (!ex->inLogin) ex->lastCommand = word;
    ex->wait = ex->inLogin ? Wait::LoginReply : Wait::Reply;
    ex->since = Clock::now();
  } else if (type == CURLINFO_HEADER_IN) {
    for (const QByteArray& raw : QByteArray(data, qsizetype(size)).split('\n')) {
      const QByteArray line = raw.trimmed();
      if (line.isEmpty()) continue;
      ex->lastReply = line;
      if (ex->inEhlo) ex->ehlo += line + '\n';
      if (line.startsWith("235")) {
        ex->loggedIn = true;
        ex->inLogin = false;
      } else if (ex->inLogin && (line.startsWith('4') || line.startsWith('5'))) {
        ex->inLogin = false;
      }
    }
    ex->wait = ex->lastReply.startsWith("354") ? Wait::Upload : Wait::Reply;
    ex->since = Clock::now();
  }
  return 0;
}

// Bytes the client has written that the server has not yet acknowledged.
int Unacknowledged(const Exchange& ex) {
  int queued = 0;
  return ex.socket != CURL_SOCKET_BAD && ::ioctl(ex.socket, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

// Keeps the connection's socket as libcurl makes it.
int KeepSocket(void* user, curl_socket_t socket, curlsocktype) {
  static_cast<Exchange*>(user)->socket = socket;
  return CURL_SOCKOPT_OK;
}

// Ends the exchange when the server has been silent longer than the step
// allows. libcurl calls this about once a second while it waits.
int CheckSilence(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* ex = static_cast<Exchange*>(user);
  // The whole message is written once libcurl has it all; on a slow line much
  // of it still waits in the system's send queue. The wait for the server's
  // acceptance begins when the server has acknowledged the last byte: until
  // then the message is still going out (bounded by readMs without progress).
  if (ex->wait == Wait::Upload && uploaded >= curl_off_t(ex->message->size()) && Unacknowledged(*ex) == 0) {
    ex->wait = Wait::Acceptance;
    ex->since = Clock::now();
  }
  const int limit = LimitMs(*ex, ex->wait);
  if (limit < 0) return 0;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ex->since);
  if (waited.count() <= limit) return 0;
  ex->timedOut = true;
  ex->timedOutAt = ex->wait;
  return 1;
}

bool OffersLogin(const QByteArray& ehlo) {
  for (const QByteArray& line : ehlo.split('\n')) {
    const QByteArray upper = line.toUpper();
    if (upper.size() > 4 && upper.mid(4).startsWith("AUTH")) {
      for (const QByteArray& word : upper.mid(8).simplified().split(' ')) {
        if (word == "LOGIN") return true;
      }
    }
  }
  return false;
}

// Streams the message once DATA begins. By then the login must have
// succeeded; otherwise the message is withheld and the exchange aborted.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  if (!ex->loggedIn) {
    ex->refusedNoLogin = true;
    return CURL_READFUNC_ABORT;
  }
  const qsizetype room = qsizetype(size * count);
  const qsizetype n = std::min(room, ex->message->size() - ex->sent);
  std::memcpy(buffer, ex->message->constData() + ex->sent, size_t(n));
  ex->sent += n;
  return size_t(n);
}

// Text and error of a server that went silent.
NetSilence Silence(const QString& what, int limitMs, const QString& server, NetStep step) {
  const int seconds = (limitMs + 999) / 1000;
  return NetSilence(QStringLiteral("The server did not send %1 within %2 s.").arg(what).arg(seconds),
                    QStringLiteral("服务器%1在%2秒内没有应答，请检查服务器地址和端口，或稍后再试！")
                        .arg(server)
                        .arg(seconds),
                    step);
}

// Reaches the server and reads its greeting (and its answer to EHLO) without
// TLS or login: whether it is there and speaks at all is told apart from how
// long it takes over the login. A server that takes the connection and then
// says nothing fails here within connectMs + replyMs.
void ReachServer(const QByteArray& url, const SmtpSettings& s, const QString& server) {
  CURL* curl = curl_easy_init();
  if (!curl) throw NetError(QStringLiteral("Cannot create an SMTP client"), QStringLiteral("内存不足！"));
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectMs) + long(s.replyMs));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(curl);
  curl_off_t connectedUs = 0;  // when the TCP connection stood; 0 if it never did
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedUs);
  curl_easy_cleanup(curl);
  if (code == CURLE_OK) return;
  const QString text = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
  if (code == CURLE_OPERATION_TIMEDOUT && connectedUs > 0) {
    throw Silence(QStringLiteral("its greeting"), s.connectMs + s.replyMs, server, NetStep::Greeting);
  }
  ThrowNetFailure(code, text, server);
}

// The step a failure belongs to, as the operator's texts name it.
NetStep StepOf(const Exchange& ex) {
  if (ex.loggedIn) return NetStep::Sending;
  if (ex.inLogin) return NetStep::Login;
  return NetStep::Greeting;
}

[[noreturn]] void ThrowSilence(const Exchange& ex, const QString& server) {
  const NetStep step = ex.timedOutAt == Wait::Greeting ? NetStep::Greeting : StepOf(ex);
  const QString what = ex.timedOutAt == Wait::Greeting ? QStringLiteral("the greeting")
                       : ex.lastCommand.isEmpty()
                           ? QStringLiteral("a reply")
                           : QStringLiteral("the reply to ") + QString::fromLatin1(ex.lastCommand);
  throw Silence(what, LimitMs(ex, ex.timedOutAt), server, step);
}

// The cause of a refusal the server's reply explains better than libcurl's code.
QString RefusalCause(const Exchange& ex, const QString& server) {
  const char first = ex.lastReply.isEmpty() ? '0' : ex.lastReply.at(0);
  if (first != '4' && first != '5') return QString();
  if (ex.lastCommand == "MAIL") {
    return QStringLiteral("服务器%1拒绝了发件人地址，请检查用户名是否为完整的邮箱地址！").arg(server);
  }
  if (ex.lastCommand == "RCPT") return QStringLiteral("服务器%1拒绝了收件人地址，请检查收件人！").arg(server);
  if (ex.wait == Wait::Acceptance || ex.lastCommand == "DATA") {
    return QStringLiteral("服务器%1拒绝接收邮件（附件可能超过邮件服务商的大小限制）！").arg(server);
  }
  return QString();
}

}  // namespace

void SendMail(const SmtpSettings& s, const QByteArray& message) {
  const QString server = ServerName(s.host, s.port);
  const QByteArray url = "smtp://" + s.host.toUtf8() + ":" + QByteArray::number(s.port);
  ReachServer(url, s, server);
  CURL* curl = curl_easy_init();
  if (!curl) throw NetError(QStringLiteral("Cannot create an SMTP client"), QStringLiteral("内存不足！"));
  Exchange ex;
  ex.settings = &s;
  ex.message = &message;
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* rcpt = nullptr;
  for (const QString& r : s.recipients) rcpt = curl_slist_append(rcpt, ("<" + r.toUtf8() + ">").constData());
  const QByteArray user = s.user.toUtf8();
  const QByteArray password = s.password.toUtf8();
  const QByteArray from = "<" + user + ">";
  const QByteArray ca = s.caBundle.toLocal8Bit();

  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                   long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  // libcurl counts the greeting, STARTTLS and the login as part of connecting;
  // each of their replies is bounded by CheckSilence, this only caps the sum.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectMs) + 5L * s.replyMs + 3L * s.loginMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((s.readMs + 999) / 1000));
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(curl, CURLOPT_READDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, KeepSocket);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckSilence);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds Watch; nothing is printed
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Watch);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  ex.since = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  // A server that stopped answering would hold the goodbye (QUIT) as long as
  // libcurl waits for any reply, two minutes: the connection is cut instead
  // (libcurl still closes the socket).
  if (ex.timedOut && ex.socket != CURL_SOCKET_BAD) ::shutdown(ex.socket, SHUT_RDWR);
  curl_easy_cleanup(curl);  // sends QUIT on a live connection
  curl_slist_free_all(rcpt);

  if (ex.timedOut) ThrowSilence(ex, server);
  if (ex.refusedNoLogin || (code == CURLE_OK && !ex.loggedIn) ||
      (code == CURLE_LOGIN_DENIED && !OffersLogin(ex.ehlo))) {
    if (OffersLogin(ex.ehlo)) {
      throw NetError(QStringLiteral("The server did not accept the login."),
                     QStringLiteral("服务器%1拒绝登录，请检查用户名和密码（授权码）！").arg(server),
                     NetStep::Login);
    }
    throw NetError(QStringLiteral("The server offers no AUTH LOGIN; the mail was not sent."),
                   QStringLiteral("服务器%1不支持LOGIN登录方式，邮件没有发送！").arg(server), NetStep::Login);
  }
  if (code != CURLE_OK) {
    QString text = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    if (code == CURLE_USE_SSL_FAILED) text = QStringLiteral("The server does not offer STARTTLS. ") + text;
    const char first = ex.lastReply.isEmpty() ? '0' : ex.lastReply.at(0);
    if ((first == '4' || first == '5') && !text.contains(QString::fromUtf8(ex.lastReply))) {
      text += QStringLiteral(" (") + QString::fromUtf8(ex.lastReply) + QStringLiteral(")");
    }
    if (code == CURLE_LOGIN_DENIED) {
      throw NetError(text, QStringLiteral("服务器%1拒绝登录，请检查用户名和密码（授权码）！").arg(server),
                     NetStep::Login);
    }
    const QString refusal = RefusalCause(ex, server);
    if (!refusal.isEmpty()) throw NetError(text, refusal, NetStep::Sending);
    ThrowNetFailure(code, text, server, StepOf(ex));
  }
}

}  // namespace plat::net
