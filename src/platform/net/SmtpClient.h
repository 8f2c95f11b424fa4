#pragma once
// Blocking SMTP submission over libcurl: STARTTLS is required, TLS 1.2 only,
// the server certificate and host name are checked, and the login is AUTH
// LOGIN. Nothing travels before TLS, and a message goes out only after a
// successful login.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::net {

struct SmtpSettings {
  QString host;
  int port = 587;
  QString user;
  QString password;
  QStringList recipients;
  int connectMs = 5000;  // reaching the server (TCP) only
  int loginMs = 60000;   // greeting, STARTTLS and login together: servers answer a wrong password slowly
  int readMs = 300000;   // no data for this long ends the exchange
  QString caBundle;      // empty = the system's certificate store
};

// Sends one message; a failure raises plat::NetError whose text names the
// reason (with the server's reply where there is one). The password never
// appears in that text.
void SendMail(const SmtpSettings& settings, const QByteArray& message);

}  // namespace plat::net
