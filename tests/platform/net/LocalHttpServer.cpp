/*
 * Starts a Python HTTP server as a child process and learns its address from the single line it
 * prints. The constructor writes the script to the temporary folder, passes the certificate and
 * key when given, and builds the base URL only after a port has arrived. Every earlier exit leaves
 * that URL empty, which is how callers see a failed start.
 */
#include "LocalHttpServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

namespace nettest {
namespace {

// HTTP/1.1 keeps connections open, so reply() must send Content-Length for the client to know
// where a body ends. Each connection has its own thread, so a request stuck in /hang does not hold
// up others. The port is printed after the optional TLS wrapping, and flushed because output to a
// pipe is otherwise buffered.
const char kScript[] = R"PY(
import http.server, ssl, sys

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/echo"):
            lines = [self.requestline] + ["%s: %s" % kv for kv in self.headers.items()]
            self.reply(200, ("\n".join(lines) + "\n").encode("utf-8"))
        elif self.path == "/redirect":
            self.reply(302, b"", [("Location", "/echo?after=redirect"), ("Set-Cookie", "sid=abc; Path=/")])
        elif self.path == "/missing":
            self.reply(404, b"not here")
        elif self.path == "/json":
            self.reply(200, '{"version":36,"title":"新版本","content":"说明"}'.encode("utf-8"))
        elif self.path == "/hang":
            self.rfile.read()
        else:
            self.reply(500, b"unknown route")

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) == 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

LocalHttpServer::LocalHttpServer(const QString& certificate, const QString& privateKey) {
  const QString script = m_dir.filePath(QStringLiteral("server.py"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(kScript);
  file.close();
  QStringList args{script};
  // The script turns TLS on when sys.argv has 3 entries: itself, certificate and key. The
  // certificate alone decides here, so a caller who gives one must give the key too.
  if (!certificate.isEmpty()) args << certificate << privateKey;
  // Debian's own interpreter first: version-manager shims on PATH start slowly.
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  m_process.start(python, args);
  // Waits for a whole line, so a port is never read half written; the child's exit or 30 quiet
  // seconds also end the loop.
  while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
  }
  const QByteArray port = m_process.readLine().trimmed();
  if (port.isEmpty()) return;
  m_baseUrl =
      (certificate.isEmpty() ? QStringLiteral("http://127.0.0.1:") : QStringLiteral("https://127.0.0.1:")) +
      QString::fromLatin1(port);
}

LocalHttpServer::~LocalHttpServer() {
  // serve_forever() does not return by itself, so the child is killed, then waited for before the
  // members and the temporary folder go.
  m_process.kill();
  m_process.waitForFinished();
}

// Binding to port 0 makes the kernel pick a free port, and getsockname reads it back in network
// byte order. The socket never listens, and after the close nothing reserves the number, so use it
// soon.
quint16 UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace nettest
