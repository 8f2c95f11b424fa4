/*
 * Runs a throwaway cupsd in a temporary folder and gives it a queue whose backend stores the job
 * as a file. Start lays out the folders, writes the backend and both configuration files, launches
 * the daemon and waits until it accepts connections. AddPdfQueue needs the lpadmin path and the
 * port that Start found, so it comes after a successful Start. A failed Start leaves its reason in
 * m_why.
 */
#include "support/PrivateCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {

int FreePort() {
  QTcpServer probe;
  // Port 0 lets the system pick one; the probe closes on return, so cupsd can listen there.
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

bool PrivateCups::Start() {
  const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
  m_lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/usr/bin"});
  if (cupsd.isEmpty() || m_lpadmin.isEmpty())
    return Fail(QStringLiteral("cupsd or lpadmin is not installed (packages cups-daemon, cups-client)"));
  if (!QDir(QStringLiteral("/usr/lib/cups/filter")).exists())
    return Fail(QStringLiteral("/usr/lib/cups/filter is missing (package cups-filters)"));
  const QString root = m_dir.path();
  for (const char* sub : {"spool", "cache", "state", "log", "tmp", "out", "bin/backend"})
    QDir(root).mkpath(QLatin1String(sub));
  // Qt's permission flags use one hex digit per class, so 0x7777 is full access for all. A cupsd
  // started as root runs backends under another account, which must be able to write here.
  QFile::setPermissions(root + "/out", QFileDevice::Permissions(0x7777));
  QFile::setPermissions(root + "/tmp", QFileDevice::Permissions(0x7777));
  // Private server binaries: the system's filters and helpers, our own backend.
  for (const QString& entry :
       QDir(QStringLiteral("/usr/lib/cups")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
    if (entry != u"backend") QFile::link(QStringLiteral("/usr/lib/cups/") + entry, root + "/bin/" + entry);
  const QString backend = root + "/bin/backend/pdfcopy";
  QFile script(backend);
  if (!script.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write the backend"));
  // Without arguments a backend lists its device. Otherwise the job comes from the sixth argument
  // or from standard input. Writing to .part and then moving it means that a test waiting for
  // job.pdf does not meet a half-written file.
  script.write(
      "#!/bin/sh\n"
      "if [ $# -eq 0 ]; then echo 'direct pdfcopy \"Unknown\" \"PDF file\"'; exit 0; fi\n"
      "out=\"${DEVICE_URI#pdfcopy:}\"\n"
      "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
      "mv \"$out.part\" \"$out\"\n");
  script.close();
  QFile::setPermissions(backend, QFileDevice::Permissions(0x7555));
  m_port = FreePort();
  // No authentication is asked for, so lpadmin can add queues without a password.
  WriteText(
      root + "/cupsd.conf",
      QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                     "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                     "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
          .arg(m_port));
  WriteText(
      root + "/cups-files.conf",
      QStringLiteral(
          "ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
          "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
          "TempDir %1/tmp\nGroup lp\nSystemGroup root\n")
          .arg(root));
  m_daemon.setProcessChannelMode(QProcess::MergedChannels);
  // -f keeps cupsd in the foreground as a direct child, which the state checks and terminate()
  // depend on.
  m_daemon.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
  if (!m_daemon.waitForStarted(5000)) return Fail(QStringLiteral("cupsd did not start"));
  QElapsedTimer clock;
  clock.start();
  // A started process is not yet listening, so the port is tried for up to 10 seconds. If the
  // daemon ends meanwhile, its output becomes the reason.
  while (clock.elapsed() < 10000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    if (socket.waitForConnected(200)) return true;
    if (m_daemon.state() != QProcess::Running)
      return Fail(QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(m_daemon.readAll()));
    QThread::msleep(100);
  }
  return Fail(QStringLiteral("cupsd does not answer"));
}

PrivateCups::~PrivateCups() {
  // Members are destroyed in reverse order, so the process is gone before m_dir removes its
  // folder.
  if (m_daemon.state() == QProcess::Running) {
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
  }
}

bool PrivateCups::AddPdfQueue(const QString& name) {
  QProcess admin;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("CUPS_SERVER"), Server());
  admin.setProcessEnvironment(env);
  // Placed after -p, -E enables the queue and makes it accept jobs.
  admin.start(m_lpadmin, {"-p", name, "-E", "-v", "pdfcopy:" + Output(), "-m", "raw"});
  if (!admin.waitForFinished(15000) || admin.exitCode() != 0) return false;
  admin.start(m_lpadmin, {"-d", name});
  return admin.waitForFinished(15000) && admin.exitCode() == 0;
}

bool PrivateCups::Fail(const QString& why) {
  m_why = why;
  return false;
}

void PrivateCups::WriteText(const QString& path, const QString& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
}

}  // namespace testsupport
