// A bill printed through its factory print style reaches a real CUPS queue
// (a private daemon on loopback), and the job's PDF holds the bill.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "PrintFixture.h"
#include "core/Globals.h"
#include "printing/BillPrintEngine.h"
#include "records/CapitalAmount.h"
#include "support/MissingTool.h"
#include "support/PrivateCups.h"

namespace printtest {
namespace {

// Prints one saved bill to a PDF queue on a private CUPS daemon and searches the text extracted
// from the resulting file. Where a needed tool is missing, the test goes through
// SKIP_OR_FAIL_MISSING_TOOL instead of the checks.
class CupsTest : public PrintTest {};

TEST_F(CupsTest, ABillPrintsOnTheQueueAndThePdfHoldsItsCodeAmountAndChineseText) {
  testsupport::PrivateCups cups;
  if (!cups.Start())
    SKIP_OR_FAIL_MISSING_TOOL() << "a private cupsd cannot run here: " << cups.Why().toStdString();
  // Replaces the closed port set by the fixture. The address is known only once the daemon runs,
  // and it must be set before the bill is printed.
  qputenv("CUPS_SERVER", cups.Server().toUtf8());
  ASSERT_TRUE(cups.AddPdfQueue(QStringLiteral("BillPdf")));
  AddBill(1, 0, QStringLiteral("SR-20240305-0007"), 1234.5);
  core::CurrentPrintPreview = false;
  ASSERT_TRUE(printing::PrintSaleBill(0, 1, nullptr, 0, 1, false).ok);
  EXPECT_EQ(PrintCount(1), 1);
  QElapsedTimer clock;
  // The job is processed outside this program, so the file is polled every 100 ms for at most 30
  // seconds.
  clock.start();
  while (!QFile::exists(cups.Output()) && clock.elapsed() < 30000) QThread::msleep(100);
  ASSERT_TRUE(QFile::exists(cups.Output())) << "no job arrived";
  const QString text = PdfText(cups.Output());
  if (text.isEmpty()) SKIP_OR_FAIL_MISSING_TOOL() << "pdftotext is not installed";
  // Covers the bill code, the amount in digits and in capitals, and Chinese text, which would be
  // missing if the PDF's characters could not be mapped back.
  for (const QString& expected :
       {QStringLiteral("SR-20240305-0007"), QStringLiteral("¥1,234.50"), records::FormatCapitalAmount(1234.5),
        QStringLiteral("测试公司收入单"), QStringLiteral("华东商贸")})
    EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

}  // namespace
}  // namespace printtest
