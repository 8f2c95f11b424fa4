// The one worker helper: results handed back by value, windows closed while
// the work runs, failures logged once, the exit drain, answers to the worker.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>

#include "platform/base/AppException.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerRegistry.h"
#include "platform/ui/WorkerTask.h"

namespace {

using namespace plat::ui;

// Exercises WorkerTask, which runs work off the GUI thread and hands steps back to it. Run takes
// the work and one step for its result, while Start takes a body that calls Post, Deliver or Ask
// on its HandBack. A step needs the GUI thread to process events, so the tests wait with qWaitFor
// or WorkerRegistry::Drain instead of blocking. Failures arrive through EventDispatchGuard's error
// hook in a list guarded by a mutex, and semaphores hold a body at a chosen point while the test
// closes its window or starts the drain.
constexpr int kTaskBoundMs = 20000;  // generous: only a broken hand-back ever reaches it

class TaskWindow : public QWidget, public WorkerHost {
 public:
  // Appends instead of replacing, so the list also shows the order in which several steps ran.
  void Show(QStringList rows) {
    EXPECT_TRUE(QThread::currentThread() == qApp->thread()) << "step off the GUI thread";
    shown += rows;
  }
  QStringList shown;
};

class WorkerTaskTest : public ::testing::Test {
 protected:
  // The hook captures the fixture and may be called from worker threads, hence the lock. It must
  // be removed before the fixture is destroyed.
  void SetUp() override {
    EventDispatchGuard::SetErrorHook([this](const QString& message) {
      std::lock_guard lock(m_mutex);
      m_logged << message;
    });
  }
  // The order matters: the windows are released and waited for first, so their workers have ended
  // before the hook goes. Reopen undoes the closed gate a drain leaves behind; without it the
  // steps of the next test would be dropped. With no windows the wait passes at once, since all_of
  // is true for an empty list.
  void TearDown() override {
    for (QPointer<TaskWindow>& w : m_windows) ReleaseWindow(w);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(m_windows.begin(), m_windows.end(), [](auto& w) { return w.isNull(); }); },
        kTaskBoundMs));
    EventDispatchGuard::SetErrorHook({});
    WorkerRegistry::Reopen();
  }

  TaskWindow* MakeWindow() {
    auto* w = new TaskWindow;
    m_windows.append(w);
    return w;
  }
  // Returns a copy made under the lock, because a worker may still be adding to the list.
  QStringList Logged() {
    std::lock_guard lock(m_mutex);
    return m_logged;
  }

 private:
  QList<QPointer<TaskWindow>> m_windows;
  std::mutex m_mutex;
  QStringList m_logged;
};

TEST_F(WorkerTaskTest, TheResultIsMovedIntoTheStepAfterTheWorkHasReturned) {
  TaskWindow* w = MakeWindow();
  // A move-only result: the step owns what the work built, nothing is shared.
  auto work = [] { return std::make_unique<QStringList>(QStringList{"a", "b"}); };
  std::unique_ptr<QStringList> received;
  // std::unique_ptr cannot be copied, so this compiles only if Run moves the result all the way
  // into the step. The step writes received on the GUI thread, the same thread that reads it in
  // the wait below, so it needs no lock.
  WorkerTask::Run(w, work, [w, &received](std::unique_ptr<QStringList> rows) {
    w->Show(*rows);
    received = std::move(rows);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0 && received != nullptr; }, kTaskBoundMs));
  EXPECT_EQ(w->shown, QStringList({"a", "b"}));
  EXPECT_EQ(*received, QStringList({"a", "b"}));
}

TEST_F(WorkerTaskTest, ADeliveredValueIsTheBodysValueAtTheCallAndLeavesTheBody) {
  TaskWindow* w = MakeWindow();
  std::atomic<bool> movedOut{false};
  TMyAnonymousProcedure(w, [w, &movedOut](HandBack& back) {
    QStringList rows{"first"};
    // The step owns the list from here on. The text added to rows afterwards must not show up in
    // the window, and the emptied local proves that the list was moved and not copied.
    back.Deliver(std::move(rows), [w](QStringList r) { w->Show(r); });
    movedOut = rows.isEmpty();
    rows << "changed afterwards";
    back.Deliver(QStringList{"second"}, [w](QStringList r) { w->Show(r); });
  }).Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0; }, kTaskBoundMs));
  EXPECT_TRUE(movedOut);
  EXPECT_EQ(w->shown, QStringList({"first", "second"}));
}

TEST_F(WorkerTaskTest, AWindowClosedWhileTheWorkRunsReceivesNothingAndGoesAfterIt) {
  TaskWindow* w = MakeWindow();
  QPointer<TaskWindow> alive(w);
  std::binary_semaphore proceed{0};
  std::atomic<bool> shown{false};
  // Starts as true, so the false expected at the end can only come from Post reporting that its
  // step did not run.
  std::atomic<bool> stepRan{true};
  WorkerTask::Start(w, [&](HandBack& back) {
    proceed.acquire();
    stepRan = back.Post([&] { shown = true; });
  });
  ReleaseWindow(w);  // the operator closes it while the work runs
  QCoreApplication::processEvents();
  // processEvents alone may leave deferred deletes pending, so they are sent explicitly. A delete
  // queued too early would destroy the window here, while the worker is still held at the
  // semaphore.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive.isNull()) << "deleted while its worker still runs";

  proceed.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kTaskBoundMs));
  EXPECT_FALSE(shown);
  EXPECT_FALSE(stepRan);
  EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(WorkerTaskTest, AskHandsTheGuiAnswerToTheWorkerOrTheFallbackForAClosedWindow) {
  TaskWindow* w = MakeWindow();
  std::binary_semaphore closed{0};
  std::atomic<int> answer{0};
  std::atomic<int> afterClose{0};
  std::atomic<bool> done{false};
  WorkerTask::Start(w, [&, w](HandBack& back) {
    // The window was not shown, so isHidden() is true and the answer is 7. An 8 would mean a
    // visible window, -1 the fallback, and 0 that no answer has come yet.
    answer = back.Ask([w] { return w->isHidden() ? 7 : 8; }, -1);
    closed.acquire();
    // The window has been released by now, so the question is not run and the worker gets -1
    // instead of 9.
    afterClose = back.Ask([] { return 9; }, -1);
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, kTaskBoundMs));
  EXPECT_EQ(answer, 7);
  ReleaseWindow(w);
  closed.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kTaskBoundMs));
  EXPECT_EQ(afterClose, -1);
}

// Five tasks run: three fail and must leave one entry each, while StepDropped and AbortMarker must
// leave none. A failure that crosses from a step back to its worker could easily be logged on both
// sides, which the exact list rules out.
TEST_F(WorkerTaskTest, AFailureIsLoggedExactlyOnceWhereverItArose) {
  TaskWindow* w = MakeWindow();
  // In the work, in a step on the GUI thread, and in a body of several steps.
  WorkerTask::Run(
      w, []() -> QStringList { throw plat::DbError(QStringLiteral("磁盘已满")); },
      [w](QStringList r) { w->Show(r); });
  WorkerTask::Run(
      w, [] { return QStringList{"x"}; }, [](QStringList) { throw std::runtime_error("step failed"); });
  WorkerTask::Start(w, [](HandBack& back) {
    back.Post([] {});
    throw plat::AppException(QStringLiteral("body failed"));
  });
  // The exit and a deliberate abort are no failures.
  WorkerTask::Start(w, [](HandBack&) { throw StepDropped(); });
  WorkerTask::Start(w, [](HandBack&) { throw plat::AbortMarker(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0; }, kTaskBoundMs));
  QStringList logged = Logged();
  // The workers end in no fixed order, so the entries are sorted before they are compared.
  logged.sort();
  EXPECT_EQ(logged, QStringList({"body failed", "step failed", "磁盘已满"}));
  EXPECT_TRUE(w->shown.isEmpty());
}

TEST_F(WorkerTaskTest, TheExitDrainWaitsForRunningWorkAndLaterStepsAreDroppedSilently) {
  TaskWindow* w = MakeWindow();
  std::binary_semaphore proceed{0};
  std::atomic<bool> started{false};
  WorkerTask::Start(w, [&, w](HandBack& back) {
    back.Post([&] { started = true; });
    proceed.acquire();
    back.Deliver(QStringList{"loaded"}, [w](QStringList r) { w->Show(r); });
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, kTaskBoundMs));
  proceed.release();
  // Nothing processes events between the release and this call, so "loaded" can reach the window
  // only if the drain itself runs waiting steps.
  EXPECT_TRUE(WorkerRegistry::Drain(std::chrono::seconds(10)));
  EXPECT_EQ(w->ActiveWorkers(), 0);
  EXPECT_EQ(w->shown, QStringList({"loaded"}));

  // After the exit drained the workers, a late task ends at its first step.
  std::atomic<bool> reachedAfterStep{false};
  WorkerTask::Start(w, [&](HandBack& back) {
    // With the gate closed the body ends inside Post, so the next line is not reached. This
    // differs from a closed window, where Post returns false and the body goes on.
    back.Post([] {});
    reachedAfterStep = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0; }, kTaskBoundMs));
  EXPECT_FALSE(reachedAfterStep);
  EXPECT_TRUE(Logged().isEmpty());
}

// A task without a window appears in no window's ActiveWorkers, so the drain has to find it
// through the registry. The answer of 5 instead of the fallback -1 shows that a null owner is not
// treated as a closed window.
TEST_F(WorkerTaskTest, WorkOfNoWindowStillHandsBackAndIsDrained) {
  std::atomic<int> answer{0};
  WorkerTask::Start(nullptr, [&](HandBack& back) { answer = back.Ask([] { return 5; }, -1); });
  EXPECT_TRUE(WorkerRegistry::Drain(std::chrono::seconds(10)));
  EXPECT_EQ(answer, 5);
}

}  // namespace
