/*
 * Sets up and clears away everything a printing test shares, and gives the tests their ways to
 * create bills and read back results. Templates are copied into the test's own program folder and
 * the process-wide settings get known values; SetUp then adds the data module, the scripted
 * prompts and the modal driver on top of the base fixture. Bills are inserted with plain SQL, and
 * counts and log rows are read from the database rather than from the program's objects. TearDown
 * undoes this in an order that matters, because the driver and the prompts refer to members of the
 * fixture.
 */
#include "PrintFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/fs/Files.h"
#include "platform/ui/RunModal.h"
#include "records/AmountDigits.h"
#include "records/CapitalAmount.h"
#include "settings/SettingsValues.h"
#include "shell/BillPrintService.h"
#include "support/DbRows.h"
#include "support/PumpUntil.h"

namespace printtest {

void PrintTest::BeforePoolOpens() {
  // A function-local static is initialised once, so the variable is set a single time per process,
  // however many tests run.
  static const bool noPrinter = qputenv("CUPS_SERVER", "127.0.0.1:1");
  static_cast<void>(noPrinter);
  // Tests delete and overwrite templates, so they work on copies and the factory folder stays as
  // it is for the next test.
  for (const char* folder : {"Print", "Print_bak"})
    plat::fs::CopyFolderTree(testsupport::FactoryDir() + "/" + folder, m_app->FilePath(folder));
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  core::CurrentRightCodes = QString();
  core::CurrentPrintPreview = false;
  settings::CompanyName = QStringLiteral("测试公司");
  settings::PrintFixed = false;
}

void PrintTest::SetUp() {
  InstalledProgramTest::SetUp();
  m_dm = std::make_unique<data::TClt_DM1>();
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  // Prompts() dereferences m_prompts, so the scope has to exist first. From here a prompt nobody
  // scripted fails the test; a test that wants to look at such a prompt installs its own handler.
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  // The driver takes the place of a real modal loop, which would wait for a user. The value
  // onModal returns becomes the dialog's result.
  plat::ui::SetModalDriver([this](QDialog* dialog) {
    m_modals << QString::fromLatin1(dialog->metaObject()->className());
    return onModal ? onModal(dialog) : 0;
  });
}

void PrintTest::TearDown() {
  // The driver captures this fixture and must be gone before its members are. The pending check
  // has to come before m_prompts is reset, since it reads through it.
  shell::SetBillPrintService({});
  plat::ui::SetModalDriver({});
  EXPECT_EQ(Prompts().Pending(), 0) << "prompts expected but not shown";
  m_prompts.reset();
  m_dm.reset();
  InstalledProgramTest::TearDown();
  core::CurrentPrintPreview = false;
  settings::PrintFixed = false;
  settings::CompanyName = QString();
}

void PrintTest::AddBill(int saleId, int billType, const QString& code, double amount, const QString& category,
                        const QString& actDate) {
  // Several bills in one test share company 1, so a repeated insert is ignored.
  ExecData(
      {"insert or ignore into aa_company(companyid,tablecode,name,useflag) values(1,'DW0001','华东商贸',0)"});
  QStringList columns{"saleid",   "billtype",     "billcode",  "billdate",  "actdate",
                      "op_name",  "company_name", "companyid", "jsfs_name", "jszh_name",
                      "jbr_name", "m_summary",    "t_amt",     "cnamt"};
  // Values stand in the same order as the columns above. Only the code has its quotes doubled, so
  // SR'01 becomes 'SR''01'; category and actDate must come without single quotes.
  QStringList values{QString::number(saleId),
                     QString::number(billType),
                     "'" + QString(code).replace("'", "''") + "'",
                     "'2024-03-05'",
                     "'" + actDate + "'",
                     "'出纳'",
                     "'华东商贸'",
                     "1",
                     "'" + category + "'",
                     "'现金'",
                     "'出纳'",
                     "'货款'",
                     QString::number(amount, 'f', 2),
                     "'" + records::FormatCapitalAmount(amount) + "'"};
  const QStringList& digits = records::AmountDigitColumns();
  for (int i = 0; i < digits.size(); ++i) {
    columns << digits.at(i);
    values << "'" + records::AmountDigitAt(i, amount) + "'";
  }
  ExecData({"insert into ss_sale(" + columns.join(',') + ") values(" + values.join(',') + ")"});
}

int PrintTest::PrintCount(int saleId) {
  const QStringList rows =
      DataRows(QStringLiteral("select printqty from ss_sale where saleid=%1").arg(saleId));
  // -1 means that there is no such bill, as distinct from 0 for a bill not yet printed.
  return rows.isEmpty() ? -1 : rows.first().toInt();
}

QStringList PrintTest::PrintLogs() {
  return testsupport::QueryRows(core::DbPoolName,
                                QStringLiteral("select billid,billcode,opcontent from xt_log order by logid"),
                                QStringLiteral("|"));
}

bool HasTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QString PdfText(const QString& pdf) {
  if (!HasTool(QStringLiteral("pdftotext"))) return QString();
  QProcess process;
  // The last argument, a dash, sends the text to standard output, and -layout keeps words of one
  // printed line together.
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

bool WaitFor(const std::function<bool()>& done, int ms) { return testsupport::PumpUntil(done, ms); }

}  // namespace printtest
