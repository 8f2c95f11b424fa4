#pragma once
// A real HTTPS server on 127.0.0.1 for the upgrade tests: every GET gets the
// file at that path under its folder (404 when there is none); a path under
// "/drop/" announces 200,000 bytes, sends 30,000 and closes the connection.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace logtest {

class OnlineUpgradeServer {
 public:
  OnlineUpgradeServer();
  ~OnlineUpgradeServer();
  const QString& BaseUrl() const { return m_baseUrl; }  // empty when it did not start
  const QString& CaBundle() const { return m_caBundle; }
  void Serve(const QString& path, const QByteArray& body);

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_baseUrl;
  QString m_caBundle;
};

}  // namespace logtest
