#pragma once
// A real HTTPS server on 127.0.0.1, started on a free port with a certificate
// made for the test and stopped with the object: every GET gets the file at
// that path under its folder (404 when there is none); a path under "/drop/"
// announces 200,000 bytes, sends 30,000 and closes the connection.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace nettest {

class LocalFileServer {
 public:
  LocalFileServer();
  ~LocalFileServer();
  const QString& BaseUrl() const { return m_baseUrl; }  // empty when it did not start
  const QString& CaBundle() const { return m_caBundle; }
  // Puts `body` at `path` (starting with "/").
  void Serve(const QString& path, const QByteArray& body);

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_baseUrl;
  QString m_caBundle;
};

}  // namespace nettest
