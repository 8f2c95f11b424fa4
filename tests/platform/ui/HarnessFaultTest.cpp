// The test entry keeps running a program's cases after one of them faults.
// The faulty cases are disabled in ordinary runs; the ctest entries
// test_harness_* run them and expect each to fail while the case after it
// passes (see tests/platform/ui/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>

#include "platform/ui/Prompts.h"
#include "platform/ui/WorkerTask.h"
#include "support/StoppingThread.h"

namespace {

std::atomic<bool> g_laterCaseRan{false};

void Pump(int ms) {
  const qint64 until = QDateTime::currentMSecsSinceEpoch() + ms;
  while (QDateTime::currentMSecsSinceEpoch() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(HarnessFault, DISABLED_A_ThrowsOutOfACallback) {
  QTimer::singleShot(0, [] { throw std::runtime_error("thrown by a timer's callback"); });
  Pump(100);
}

TEST(HarnessFault, DISABLED_B_LeavesAWorkerRunning) {
  plat::ui::WorkerTask::Start(nullptr, [](plat::ui::HandBack&) { QThread::msleep(1500); });
}

// A case's own thread outlives an ASSERT that ends the case early: it is
// stopped and joined, the case fails alone.
TEST(HarnessFault, DISABLED_T_EndsEarlyWithItsThreadRunning) {
  std::atomic<bool> stop{false};
  testsupport::StoppingThread saver(stop, [&stop] {
    while (!stop) QThread::msleep(1);
  });
  ASSERT_TRUE(false) << "ended early with its thread running";
}

// A box outside the case's scripted prompts (here a case that scripted none)
// fails the case at once instead of waiting for a click.
TEST(HarnessFault, DISABLED_M_ShowsABoxNoOneExpects) {
  plat::ui::Prompt::Info(QStringLiteral("压缩失败！"));
  EXPECT_EQ(plat::ui::Prompt::Question(QStringLiteral("是否继续？")), plat::ui::Answer::No);
}

// Ends with the Qt dialogs in force instead of what Install returned: it fails,
// and a box of a later case is refused, not shown for a click that never comes.
TEST(HarnessFault, DISABLED_R_LeavesTheRealBoxesInForce) { plat::ui::Prompts::Install(nullptr).reset(); }

TEST(HarnessFault, DISABLED_S_ShowsABoxAfterThat) { plat::ui::Prompt::Info(QStringLiteral("恢复成功！")); }

TEST(HarnessFault, DISABLED_C_LaterCaseRuns) {
  g_laterCaseRan = true;
  SUCCEED();
}

}  // namespace
