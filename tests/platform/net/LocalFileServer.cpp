#include "platform/net/LocalFileServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/net/TestCertificate.h"

namespace nettest {
namespace {

const char kScript[] = R"PY(
import http.server, os, ssl, sys

root = sys.argv[1]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/drop/"):
            self.send_response(200)
            self.send_header("Content-Length", "200000")
            self.end_headers()
            self.wfile.write(b"x" * 30000)
            self.wfile.flush()
            self.close_connection = True
            self.connection.close()
            return
        path = os.path.join(root, self.path.split("?")[0].lstrip("/"))
        if os.path.isfile(path):
            code, body = 200, open(path, "rb").read()
        else:
            code, body = 404, b"<html><body>404 Not Found</body></html>"
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

LocalFileServer::LocalFileServer() {
  const nettest::CertificateFiles certificate = nettest::MakeSelfSignedCertificate(m_dir.path());
  m_caBundle = certificate.certificate;
  QDir(m_dir.path()).mkpath(QStringLiteral("www"));
  const QString script = m_dir.filePath(QStringLiteral("server.py"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(kScript);
  file.close();
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  m_process.start(python, {script, m_dir.filePath(QStringLiteral("www")), certificate.certificate,
                           certificate.privateKey});
  while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
  }
  const QByteArray port = m_process.readLine().trimmed();
  if (!port.isEmpty()) m_baseUrl = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port);
}

LocalFileServer::~LocalFileServer() {
  m_process.kill();
  m_process.waitForFinished();
}

void LocalFileServer::Serve(const QString& path, const QByteArray& body) {
  const QString target = m_dir.filePath(QStringLiteral("www") + path);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile file(target);
  if (file.open(QIODevice::WriteOnly)) file.write(body);
}

}  // namespace nettest
