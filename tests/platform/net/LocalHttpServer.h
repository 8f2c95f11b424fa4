#pragma once
// A real HTTP(S) server on 127.0.0.1 for the client tests: Python's http.server
// with a few fixed routes, started on a free port and stopped with the object.
//   /echo...    200, the request line and headers as "Name: value" lines
//   /redirect   302 to /echo?after=redirect, setting the cookie sid=abc
//   /missing    404 with the body "not here"
//   /json       200, a small update-information reply in UTF-8
//   /hang       reads until the client gives up, never answers
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace nettest {

class LocalHttpServer {
 public:
  // With a certificate and key the server speaks HTTPS.
  explicit LocalHttpServer(const QString& certificate = QString(), const QString& privateKey = QString());
  ~LocalHttpServer();
  // "http://127.0.0.1:<port>" or "https://..."; empty when the server did not start.
  const QString& BaseUrl() const { return m_baseUrl; }

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_baseUrl;
};

// A local port on which nothing listens (bound, then released).
quint16 UnusedPort();

}  // namespace nettest
