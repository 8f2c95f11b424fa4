#pragma once
// A program folder with the factory database files and the factory print
// templates for one printing test (see InstalledProgramTest): the data module
// (with the report every print uses) is built, the operator "出纳" holds
// administrator rights in the company "测试公司",
// prompts are scripted and modal windows are run by a recording driver.
// No printer exists (CUPS is pointed at a closed port).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "datamodule/TClt_DM1.h"
#include "platform/ui/ScriptedPrompts.h"
#include "support/InstalledProgramTest.h"

class QDialog;

namespace printtest {

class PrintTest : public testsupport::InstalledProgramTest {
 public:
  PrintTest() : InstalledProgramTest(QStringLiteral("pr")) {}
  void SetUp() override;
  void TearDown() override;

  // A saved bill with its capital amount and digit columns.
  void AddBill(int saleId, int billType, const QString& code, double amount,
               const QString& category = QStringLiteral("销售收入"),
               const QString& actDate = QStringLiteral("2024-03-05"));
  int PrintCount(int saleId);
  // "billid|billcode|opcontent" of every xt_log row, by logid.
  QStringList PrintLogs();

  // What the modal driver saw: class names of the dialogs run; each is
  // handed to `onModal` (when set) before it is closed with result 0.
  QStringList m_modals;
  std::function<int(QDialog*)> onModal;

  std::unique_ptr<data::TClt_DM1> m_dm;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }

 protected:
  void BeforePoolOpens() override;
};

bool HasTool(const QString& program);
// The text of a PDF file (pdftotext), empty when the tool is missing.
QString PdfText(const QString& pdf);
// Runs the GUI event loop until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 20000);

}  // namespace printtest
