#include "platform/net/SmtpClient.h"

#include <curl/curl.h>

#include <cstring>

#include "platform/base/AppException.h"

namespace plat::net {
namespace {

struct Exchange {
  const QByteArray* message = nullptr;
  qsizetype sent = 0;
  QByteArray lastReply;  // the last line the server sent
  QByteArray ehlo;       // the reply to the latest EHLO
  bool inEhlo = false;
  bool loggedIn = false;  // a 235 reply came
  bool refusedNoLogin = false;
};

// Watches the server's replies: what the last EHLO offered and whether a
// login succeeded. Only incoming lines are looked at; what the client sent
// (the login included) is never kept.
int Watch(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  if (type == CURLINFO_HEADER_OUT) {
    if (size >= 4 && (std::strncmp(data, "EHLO", 4) == 0 || std::strncmp(data, "ehlo", 4) == 0)) {
      ex->ehlo.clear();
      ex->inEhlo = true;
    } else {
      ex->inEhlo = false;
    }
  } else if (type == CURLINFO_HEADER_IN) {
    for (const QByteArray& raw : QByteArray(data, qsizetype(size)).split('\n')) {
      const QByteArray line = raw.trimmed();
      if (line.isEmpty()) continue;
      ex->lastReply = line;
      if (ex->inEhlo) ex->ehlo += line + '\n';
      if (line.startsWith("235")) ex->loggedIn = true;
    }
  }
  return 0;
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

// Reaches the server within connectMs, nothing more: whether it is there at
// all is told apart from how long it takes over the login.
void ReachServer(const QByteArray& url, int connectMs) {
  CURL* curl = curl_easy_init();
  if (!curl) throw NetError(QStringLiteral("Cannot create an SMTP client"));
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) throw NetError(QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)));
}

}  // namespace

void SendMail(const SmtpSettings& s, const QByteArray& message) {
  const QByteArray url = "smtp://" + s.host.toUtf8() + ":" + QByteArray::number(s.port);
  ReachServer(url, s.connectMs);
  CURL* curl = curl_easy_init();
  if (!curl) throw NetError(QStringLiteral("Cannot create an SMTP client"));
  Exchange ex;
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
  // libcurl counts the greeting, STARTTLS and the login as part of connecting.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectMs) + long(s.loginMs));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((s.readMs + 999) / 1000));
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(curl, CURLOPT_READDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds Watch; nothing is printed
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Watch);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);  // sends QUIT on a live connection
  curl_slist_free_all(rcpt);

  if (ex.refusedNoLogin || (code == CURLE_OK && !ex.loggedIn) ||
      (code == CURLE_LOGIN_DENIED && !OffersLogin(ex.ehlo))) {
    throw NetError(OffersLogin(ex.ehlo)
                       ? QStringLiteral("The server did not accept the login.")
                       : QStringLiteral("The server offers no AUTH LOGIN; the mail was not sent."));
  }
  if (code != CURLE_OK) {
    QString text = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    if (code == CURLE_USE_SSL_FAILED) text = QStringLiteral("The server does not offer STARTTLS. ") + text;
    const char first = ex.lastReply.isEmpty() ? '0' : ex.lastReply.at(0);
    if ((first == '4' || first == '5') && !text.contains(QString::fromUtf8(ex.lastReply))) {
      text += QStringLiteral(" (") + QString::fromUtf8(ex.lastReply) + QStringLiteral(")");
    }
    throw NetError(text);
  }
}

}  // namespace plat::net
