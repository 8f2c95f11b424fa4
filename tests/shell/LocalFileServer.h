#pragma once
// A real HTTPS server on 127.0.0.1 that answers every GET with the bytes of
// the file at that path under its folder (404 when there is none), started on
// a free port with a certificate made for the test, stopped with the object.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace shelltest {

class LocalFileServer {
 public:
  LocalFileServer();
  ~LocalFileServer();
  // "https://127.0.0.1:<port>"; empty when the server did not start.
  const QString& BaseUrl() const { return m_baseUrl; }
  // The certificate that trusts the server.
  const QString& CaBundle() const { return m_caBundle; }
  // Puts `body` at `path` (starting with "/").
  void Serve(const QString& path, const QByteArray& body);

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_baseUrl;
  QString m_caBundle;
};

}  // namespace shelltest
