#pragma once
// A program folder with fresh factory files for one bill test: the data and
// grid-layout files in the pools, an administrator logged in, the clock at
// 2024-03-05 14:07:31, scripted prompts whose surprises fail the test, and a
// small set of bills:
//   1 SR-001 income 500.00 booked today, counterparty 1 甲公司
//   2 SR-002 income 400.00 booked yesterday, voided
//   3 ZC-001 expense 80.00 booked today
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/ui/ScriptedPrompts.h"
#include "support/TempAppDir.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace billtest {

class BillTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Exec(const QStringList& statements);
  // Rows of a query, columns joined by "|", NULL as "<null>".
  QStringList Rows(const QString& sql);
  QStringList LogEntries();
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }
  static bool WaitFor(const std::function<bool()>& done);

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_dataDef;
  QString m_gridDef;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
};

}  // namespace billtest
