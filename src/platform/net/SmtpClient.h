#pragma once
// Blocking SMTP submission over libcurl: STARTTLS is required, TLS 1.2 only,
// the server certificate and host name are checked, and the login is AUTH
// LOGIN. Nothing travels before TLS, and a message goes out only after a
// successful login.
//
// Every step of the conversation has its own bound: a server that takes the
// connection and then says nothing fails within connectMs + replyMs, one
// that stops answering a command within replyMs; the replies of the login and the server's acceptance
// of the whole message may take up to loginMs, as servers answer a wrong
// password slowly; while the message goes out (until the server has
// acknowledged its last byte, however long a slow line takes), readMs without
// progress ends the exchange. A server that stopped answering is not waited
// on for the goodbye.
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
  int replyMs = 10000;   // the greeting and each reply outside the login
  int loginMs = 30000;   // each reply of the login, and the reply to the sent message
  int readMs = 300000;   // no data for this long while the message goes out
  QString caBundle;      // empty = the system's certificate store
};

// Sends one message; a failure raises plat::NetError whose message names the
// library's reason (with the server's reply where there is one), whose
// Shown() is the cause in the operator's words and whose Step() says which
// part of the conversation failed (connecting, login, sending). The password
// never appears in either text.
void SendMail(const SmtpSettings& settings, const QByteArray& message);

}  // namespace plat::net
