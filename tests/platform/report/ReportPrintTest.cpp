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
#include "support/MissingTool.h"
#include "support/PrivateCups.h"

using namespace plat::report;

namespace {

using testsupport::FreePort;
using testsupport::PrivateCups;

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
  if (!running)
    SKIP_OR_FAIL_MISSING_TOOL() << "the CUPS part needs a private cupsd: " << cups.Why().toStdString();

  ASSERT_TRUE(cups.AddPdfQueue(QStringLiteral("ReportPdf")));
  EXPECT_EQ(ReportPrinter::ChoosePrinter(QStringLiteral("HP LaserJet 1020")), QStringLiteral("ReportPdf"));
  EXPECT_EQ(ReportPrinter::ChoosePrinter(QStringLiteral("ReportPdf")), QStringLiteral("ReportPdf"));
  ASSERT_TRUE(report.Print());
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(cups.Output()) && clock.elapsed() < 30000) QThread::msleep(100);
  ASSERT_TRUE(QFile::exists(cups.Output())) << "no job arrived";
  if (!report_test::HasTool(QStringLiteral("pdftotext")))
    SKIP_OR_FAIL_MISSING_TOOL() << "poppler-utils is not installed";
  const QString text =
      QString::fromUtf8(report_test::RunTool(QStringLiteral("pdftotext"), {cups.Output(), "-"}));
  EXPECT_TRUE(text.contains(QStringLiteral("收支单据"))) << text.left(200).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("B0050")));
  const QString info = QString::fromUtf8(report_test::RunTool(QStringLiteral("pdfinfo"), {cups.Output()}));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << info.toStdString();
}

}  // namespace
