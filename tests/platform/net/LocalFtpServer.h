#pragma once
// A real FTP server on 127.0.0.1 for the upload tests (pyftpdlib), with one
// user whose home is a temporary folder; started on a free port and stopped
// with the object. It keeps a journal of the commands it received.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace nettest {

struct FtpServerOptions {
  QString user = QStringLiteral("bak");
  QString password = QStringLiteral("ftp-密码-1");
  // > 0: the first upload that brings this many bytes is cut there: the
  // remote file keeps exactly these bytes and the control and data
  // connections are dropped.
  qint64 cutAfterBytes = 0;
};

class LocalFtpServer {
 public:
  explicit LocalFtpServer(FtpServerOptions options = {});
  ~LocalFtpServer();
  quint16 Port() const { return m_port; }  // 0 when the server did not start
  QString Home() const { return m_dir.filePath(QStringLiteral("home")); }
  // "CMD argument" per received command; PASS is journalled without its argument.
  QStringList Journal() const;

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
};

}  // namespace nettest
