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
#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

namespace bills {
class TFrm_AA_ModalAdd1;
}

namespace billtest {

// Scripted prompts whose information box, like a real one, runs the window's
// events while it is shown: `whileShown` stands for what reaches the window
// meanwhile (a click queued behind the box), run at the next box only.
class BoxLoopPrompts : public plat::ui::ScriptedPrompts {
 public:
  BoxLoopPrompts();
  void Info(const QString& text, const QString& title) override;
  std::function<void()> whileShown;
};

// BoxLoopPrompts in force for the scope's lifetime; the prompts before come back after.
class BoxLoopScope {
 public:
  BoxLoopScope();
  ~BoxLoopScope();
  BoxLoopScope(const BoxLoopScope&) = delete;
  BoxLoopScope& operator=(const BoxLoopScope&) = delete;
  BoxLoopPrompts& operator*() const { return *m_prompts; }
  BoxLoopPrompts* operator->() const { return m_prompts; }

 private:
  BoxLoopPrompts* m_prompts;
  std::unique_ptr<plat::ui::Prompts> m_previous;
};

// Rows() joins columns by "|" and shows NULL as "<null>".
class BillTest : public testsupport::ProgramTest {
 protected:
  BillTest();
  void SetUp() override;
  void TearDown() override;

  // An add window of the type, shown, with its first new bill in place.
  std::unique_ptr<bills::TFrm_AA_ModalAdd1> OpenAdd(int type);
};

}  // namespace billtest
