#pragma once
// A program folder with the factory database files and the factory print
// templates for one printing test: AppBaseDir points at it, the connection
// definitions are registered under names of this test, the data module (with
// the report every print uses) is built, the clock stands at 2024-03-05
// 09:00:00, the administrator "出纳" of the company "测试公司" is logged in,
// prompts are scripted and modal windows are run by a recording driver.
// No printer exists (CUPS is pointed at a closed port).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/ui/ScriptedPrompts.h"
#include "support/TempAppDir.h"

#include "data/TClt_DM1.h"

class QDialog;

namespace printtest {

class PrintTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  QString AppPath(const QString& name) const { return m_app->FilePath(name); }
  void ExecData(const QStringList& statements);
  QStringList DataRows(const QString& sql, const QString& separator = QStringLiteral(","));
  // Error-log entries of 2024-03-05, each without its U+FEFF.
  QStringList LogEntries() const;

  // A saved bill with its capital amount and digit columns.
  void AddBill(int saleId, int billType, const QString& code, double amount,
               const QString& category = QStringLiteral("销售收入"), const QString& actDate = QStringLiteral("2024-03-05"));
  int PrintCount(int saleId);
  // "billid|billcode|opcontent" of every xt_log row, by logid.
  QStringList PrintLogs();

  // What the modal driver saw: class names of the dialogs run; each is
  // handed to `onModal` (when set) before it is closed with result 0.
  QStringList m_modals;
  std::function<int(QDialog*)> onModal;

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QTemporaryDir m_keyDir;
  std::unique_ptr<data::TClt_DM1> m_dm;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }
};

bool HasTool(const QString& program);
// The text of a PDF file (pdftotext), empty when the tool is missing.
QString PdfText(const QString& pdf);
// Runs the GUI event loop until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 20000);

}  // namespace printtest
