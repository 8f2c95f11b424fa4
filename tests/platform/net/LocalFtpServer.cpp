/*
 * Runs a pyftpdlib script in a child Python process and reaches it through its arguments, one line
 * of its output and a journal file. The constructor writes the script into the temporary folder,
 * starts it and waits for the port, which the script prints once its socket is bound. The child
 * appends commands to the journal, and the parent reads that file afresh on request.
 */
#include "platform/net/LocalFtpServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace nettest {
namespace {

// The argument order is shared with the constructor. Cutter.done belongs to the class, so one
// upload per server is cut. With cut = 1000 and a read that brings the total to 1400, the file is
// flushed and truncated to 1000 before the control connection closes.
const char kFtpServerScript[] = R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer
home, journal, user, password, cut = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user(user, password, home, perm="elradfmwMT")
class Cutter(DTPHandler):
    done = False
    def handle_read(self):
        super().handle_read()
        if (cut and not Cutter.done and self.receive and self.tot_bytes_received >= cut
                and self.file_obj is not None and not self.file_obj.closed):
            Cutter.done = True
            self.file_obj.flush()
            self.file_obj.truncate(cut)
            self.cmd_channel.close()
    handle_read_event = handle_read  # the loop calls this alias
class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(journal, "a", encoding="utf-8") as f:
            f.write((cmd if cmd == "PASS" or not arg else cmd + " " + arg) + "\n")
        return super().pre_process_command(line, cmd, arg)
Handler.authorizer = auth
Handler.dtp_handler = Cutter
Handler.encoding = "utf-8"
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.2)
)PY";

}  // namespace

LocalFtpServer::LocalFtpServer(FtpServerOptions options) {
  // add_user refuses a home that is not an existing folder, so this comes before the start.
  QDir(m_dir.path()).mkpath(QStringLiteral("home"));
  const QString script = m_dir.filePath(QStringLiteral("ftp.py"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(kFtpServerScript);
  file.close();
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  m_process.start(python, {script, Home(), m_dir.filePath(QStringLiteral("journal.txt")), options.user,
                           options.password, QString::number(options.cutAfterBytes)});
  // Ends on a whole line, or when the child exits or stays quiet for 30 seconds; the empty line
  // read then converts to port 0.
  while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
  }
  m_port = quint16(m_process.readLine().trimmed().toUInt());
}

LocalFtpServer::~LocalFtpServer() {
  m_process.kill();
  m_process.waitForFinished();
}

QStringList LocalFtpServer::Journal() const {
  // The first command creates the journal, so before it the list is empty.
  QFile f(m_dir.filePath(QStringLiteral("journal.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace nettest
