// Printing through a real CUPS queue: a private cupsd on loopback with a
// queue whose backend keeps the job's PDF in a temporary folder. The system's
// CUPS configuration is never read or changed: this program talks only to
// the private daemon (CUPS_SERVER is set before anything asks for printers).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "ReportFixture.h"
#include "platform/base/AppException.h"
#include "platform/report/ReportPrinter.h"

using namespace plat::report;

namespace {

int FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class PrivateCups {
 public:
  // Starts cupsd; false (with the reason in Why()) when that is not possible here.
  bool Start() {
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
    m_lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/usr/bin"});
    if (cupsd.isEmpty() || m_lpadmin.isEmpty()) return Fail(QStringLiteral("cupsd or lpadmin is not installed (packages cups-daemon, cups-client)"));
    if (!QDir(QStringLiteral("/usr/lib/cups/filter")).exists()) return Fail(QStringLiteral("/usr/lib/cups is missing"));
    const QString root = m_dir.path();
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "out", "bin/backend"}) QDir(root).mkpath(QLatin1String(sub));
    QFile::setPermissions(root + "/out", QFileDevice::Permissions(0x7777));
    QFile::setPermissions(root + "/tmp", QFileDevice::Permissions(0x7777));
    // Private server binaries: the system's filters and helpers, our own backend.
    for (const QString& entry : QDir(QStringLiteral("/usr/lib/cups")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
      if (entry != u"backend") QFile::link(QStringLiteral("/usr/lib/cups/") + entry, root + "/bin/" + entry);
    const QString backend = root + "/bin/backend/pdfcopy";
    QFile script(backend);
    if (!script.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write the backend"));
    script.write("#!/bin/sh\n"
                 "if [ $# -eq 0 ]; then echo 'direct pdfcopy \"Unknown\" \"PDF file\"'; exit 0; fi\n"
                 "out=\"${DEVICE_URI#pdfcopy:}\"\n"
                 "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                 "mv \"$out.part\" \"$out\"\n");
    script.close();
    QFile::setPermissions(backend, QFileDevice::Permissions(0x7555));
    m_port = FreePort();
    WriteText(root + "/cupsd.conf", QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                                                   "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                   "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                        .arg(m_port));
    WriteText(root + "/cups-files.conf",
              QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                             "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                             "TempDir %1/tmp\nGroup lp\nSystemGroup root\n")
                  .arg(root));
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    if (!m_daemon.waitForStarted(5000)) return Fail(QStringLiteral("cupsd did not start"));
    QElapsedTimer clock;
    clock.start();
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

  ~PrivateCups() {
    if (m_daemon.state() == QProcess::Running) {
      m_daemon.terminate();
      if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
    }
  }

  QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
  QString Why() const { return m_why; }
  QString Output() const { return m_dir.path() + "/out/job.pdf"; }

  bool AddPdfQueue(const QString& name) {
    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Server());
    admin.setProcessEnvironment(env);
    admin.start(m_lpadmin, {"-p", name, "-E", "-v", "pdfcopy:" + Output(), "-m", "raw"});
    if (!admin.waitForFinished(15000) || admin.exitCode() != 0) return false;
    admin.start(m_lpadmin, {"-d", name});
    return admin.waitForFinished(15000) && admin.exitCode() == 0;
  }

 private:
  bool Fail(const QString& why) {
    m_why = why;
    return false;
  }
  static void WriteText(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }

  QTemporaryDir m_dir;
  QString m_lpadmin;
  QProcess m_daemon;
  int m_port = 0;
  QString m_why;
};

TEST(ReportPrint, PrintsToACupsQueueOrSaysThereIsNoPrinter) {
  PrivateCups cups;
  const bool running = cups.Start();
  // Without a daemon, point at a closed port: there is no printer at all.
  qputenv("CUPS_SERVER", (running ? cups.Server() : QStringLiteral("127.0.0.1:%1").arg(FreePort())).toUtf8());

  plat::db::MemTable bills;
  report_test::FillBills(bills, 50);
  TfrxReport report;
  report_test::BuildBillTemplate(report);
  report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
  report.PrintOptions.ShowDialog = false;
  report.PrintOptions.Printer = QStringLiteral("HP LaserJet 1020");  // a printer of another machine
  try {
    report.Print();
    ADD_FAILURE() << "printed without any printer";
  } catch (const plat::ReportError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("没有可用的打印机，请先安装打印机！"));
  }
  if (!running) GTEST_SKIP() << "the CUPS part needs a private cupsd: " << cups.Why().toStdString();

  ASSERT_TRUE(cups.AddPdfQueue(QStringLiteral("ReportPdf")));
  EXPECT_EQ(ReportPrinter::ChoosePrinter(QStringLiteral("HP LaserJet 1020")), QStringLiteral("ReportPdf"));
  EXPECT_EQ(ReportPrinter::ChoosePrinter(QStringLiteral("ReportPdf")), QStringLiteral("ReportPdf"));
  ASSERT_TRUE(report.Print());
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(cups.Output()) && clock.elapsed() < 30000) QThread::msleep(100);
  ASSERT_TRUE(QFile::exists(cups.Output())) << "no job arrived";
  if (!report_test::HasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "poppler-utils is not installed";
  const QString text = QString::fromUtf8(report_test::RunTool(QStringLiteral("pdftotext"), {cups.Output(), "-"}));
  EXPECT_TRUE(text.contains(QStringLiteral("收支单据"))) << text.left(200).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("B0050")));
  const QString info = QString::fromUtf8(report_test::RunTool(QStringLiteral("pdfinfo"), {cups.Output()}));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << info.toStdString();
}

}  // namespace
