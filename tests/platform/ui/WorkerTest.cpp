// Workers and hand-back steps: order, inline runs on the GUI thread,
// exceptions carried back, windows closed mid-work, many workers, the exit drain.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>

#include "platform/base/AppException.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerRegistry.h"

namespace {

using namespace plat::ui;

// Tests workers started with TMyAnonymousProcedure and the steps they hand to the GUI thread
// through the TMySyncProcedure family and TThread::Synchronize. Sync blocks the worker until its
// step has run, and the step needs the GUI thread to process events, so the tests wait with
// qWaitFor or Drain. Steps write to a log shared by the fixture and its windows, which can still
// be read after a window is destroyed. Semaphores and a latch hold workers at known points, so
// that closing a window or draining happens while a body is running.
constexpr int kBoundMs = 20000;  // generous: only a broken hand-back ever reaches it

// A window whose steps write to a log that outlives it.
class Window : public QWidget, public WorkerHost {
 public:
  explicit Window(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}

  // Appends without a lock, which works because the steps run on the GUI thread; the check above
  // the append guards that rule.
  void Note(const QString& entry) {
    EXPECT_TRUE(QThread::currentThread() == qApp->thread()) << "step off the GUI thread";
    m_log->append(entry);
  }
  void NoteNumber(int n) { Note(QString::number(n)); }
  void NotePair(int worker, int step) { Note(QStringLiteral("%1:%2").arg(worker).arg(step)); }
  void First() { Note(QStringLiteral("first")); }
  void Late() { Note(QStringLiteral("late")); }
  void FailWithDbError() { throw plat::DbError(QStringLiteral("disk I/O error"), 10); }
  void FailWithRuntimeError() { throw std::runtime_error("bad state"); }

  // A body method, as windows bind them.
  void LoadThread() { TMySyncProcedure1<int>(this, &Window::NoteNumber, 42).Sync(); }

 private:
  std::shared_ptr<QStringList> m_log;
};

class WorkerTest : public ::testing::Test {
 protected:
  // A window is freed only after its workers have ended, so waiting for the pointers to become
  // null also waits for the bodies. Reopen then lifts the gate that a drain closed, or the steps
  // of the next test would be dropped.
  void TearDown() override {
    for (QPointer<Window>& w : m_windows) ReleaseWindow(w);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(m_windows.begin(), m_windows.end(), [](auto& w) { return w.isNull(); }); },
        kBoundMs));
    WorkerRegistry::Reopen();
  }

  Window* MakeWindow() {
    auto* w = new Window(log);
    m_windows.append(w);
    return w;
  }

  // Returns at once while the body runs on a worker. Locals that a body captures by reference have
  // to stay alive until the test has seen that body end.
  static void Start(Window* w, std::function<void()> body) {
    TMyAnonymousProcedure(w, std::move(body)).Start();
  }

  std::shared_ptr<QStringList> log = std::make_shared<QStringList>();

 private:
  QList<QPointer<Window>> m_windows;
};

// After step i the log has to hold i + 1 entries, so after step 2 it holds "0", "1" and "2". The
// worker may read the log here without a lock, because the step has finished when Sync returns and
// no other step is under way.
TEST_F(WorkerTest, StepsRunOnTheGuiThreadInPostingOrderBeforeTheWorkerGoesOn) {
  Window* w = MakeWindow();
  std::atomic<bool> ordered{true};
  std::atomic<bool> done{false};
  Start(w, [&, w] {
    for (int i = 0; i < 5; ++i) {
      TMySyncProcedure1<int>(w, &Window::NoteNumber, i).Sync();
      // The step has run when Sync returns.
      if (log->size() != i + 1) ordered = false;
    }
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kBoundMs));
  EXPECT_TRUE(ordered);
  EXPECT_EQ(*log, QStringList({"0", "1", "2", "3", "4"}));
}

// If Start ran the body on the calling thread, its step would run inline and the log would already
// hold 42 at the first check.
TEST_F(WorkerTest, BoundBodyMethodRunsOnAWorkerAndReturnsAtOnce) {
  Window* w = MakeWindow();
  TMyAnonymousProcedure(w, &Window::LoadThread).Start();
  EXPECT_TRUE(log->isEmpty());  // the step waits for this thread to process events
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0; }, kBoundMs));
  EXPECT_EQ(*log, QStringList({"42"}));
}

// No worker is started and no events are processed here. A step that queued itself and waited
// would block the GUI thread on itself, so on that thread Sync and Synchronize have to call the
// step directly.
TEST_F(WorkerTest, StepCalledOnTheGuiThreadRunsInlineAndReturns) {
  Window* w = MakeWindow();
  TMySyncProcedure(w, &Window::First).Sync();
  MakeSyncProcInt(w, &Window::NoteNumber, 7).Sync();
  TThread::Synchronize(nullptr, TMySyncProcedure2<int, int>(w, &Window::NotePair, 1, 2));
  bool ran = false;
  TThread::Synchronize(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(*log, QStringList({"first", "7", "1:2"}));
}

// The worker catches the step's exception by its own type, and the engine code 10 survives with
// it; an exception rebuilt as a base type would lose both. The plain locals are read after done is
// set, when the worker has finished writing them.
TEST_F(WorkerTest, ExceptionOfAStepArrivesInTheWorkerWithItsType) {
  Window* w = MakeWindow();
  QString dbMessage;
  int dbCode = 0;
  QString otherMessage;
  std::atomic<bool> done{false};
  Start(w, [&, w] {
    try {
      TMySyncProcedure(w, &Window::FailWithDbError).Sync();
    } catch (const plat::DbError& e) {
      dbMessage = e.Message();
      dbCode = e.EngineCode();
    }
    try {
      TMySyncProcedure(w, &Window::FailWithRuntimeError).Sync();
    } catch (const std::runtime_error& e) {
      otherMessage = QString::fromUtf8(e.what());
    }
    TMySyncProcedure(w, &Window::First).Sync();  // the hand-back still works afterwards
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kBoundMs));
  EXPECT_EQ(dbMessage, QStringLiteral("disk I/O error"));
  EXPECT_EQ(dbCode, 10);
  EXPECT_EQ(otherMessage, QStringLiteral("bad state"));
  EXPECT_EQ(*log, QStringList({"first"}));
}

// The step holds its own copy of the argument. Changing text between building the step and Sync
// must not reach the window, which matters when a worker reuses a variable for its next message.
TEST_F(WorkerTest, StepKeepsTheTextAsItWasWhenTheStepWasBuilt) {
  Window* w = MakeWindow();
  QString text = QStringLiteral("正在保存数据");
  TMySyncProcedure1<QString> step = MakeSyncProcText(w, &Window::Note, text);
  text = QStringLiteral("changed");
  step.Sync();
  EXPECT_EQ(*log, QStringList({"正在保存数据"}));
}

TEST_F(WorkerTest, ClosedWindowLivesUntilItsWorkerEndsAndTakesNoLaterSteps) {
  Window* w = MakeWindow();
  QPointer<Window> alive(w);
  std::binary_semaphore proceed{0};
  std::atomic<bool> workDone{false};
  Start(w, [&, w] {
    TMySyncProcedure(w, &Window::First).Sync();
    proceed.acquire();
    workDone = true;  // the body still reaches its window object
    TMySyncProcedure(w, &Window::Late).Sync();
  });
  // The first step must have run before the window is released, since a released window takes no
  // more steps and "first" would be missing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->contains("first"); }, kBoundMs));

  ReleaseWindow(w);  // the opener is done with it while the worker runs
  QCoreApplication::processEvents();
  // Sends deferred deletes explicitly, as processEvents may leave them pending. A window deleted
  // too early would be gone here, while its worker still waits at the semaphore.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive.isNull());
  EXPECT_EQ(w->ActiveWorkers(), 1);

  proceed.release();
  // The release lets the body finish, and that in turn lets the window go. The log keeps just
  // "first", so the late step was dropped and not merely delayed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kBoundMs));
  EXPECT_TRUE(workDone);
  EXPECT_EQ(*log, QStringList({"first"}));
}

// The count of active workers has to drop even when the body ends with an exception. Otherwise the
// window would not be freed and the wait in TearDown would run out.
TEST_F(WorkerTest, BodyThatThrowsEndsQuietlyAndFreesItsWindow) {
  Window* w = MakeWindow();
  Start(w, [w] {
    TMySyncProcedure(w, &Window::First).Sync();
    throw std::runtime_error("escaped the body");
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0 && log->size() == 1; }, kBoundMs));
  EXPECT_TRUE(w->CloseAllowed());
}

TEST_F(WorkerTest, AFailureLeftOverByABodyIsLoggedOnceButTheExitAndAnAbortAreNot) {
  std::mutex mutex;
  QStringList logged;
  // The hook captures two locals and is called from several workers, so the list needs a lock and
  // the hook is taken down again before the locals go.
  EventDispatchGuard::SetErrorHook([&](const QString& message) {
    std::lock_guard lock(mutex);
    logged << message;
  });
  Window* w = MakeWindow();
  Start(w, [] { throw plat::DbError(QStringLiteral("磁盘已满")); });
  Start(w, [] { throw StepDropped(); });
  Start(w, [] { throw plat::AbortMarker(); });
  // An int is no std::exception and carries no message, so it is logged as "unknown failure".
  Start(w, [] { throw 42; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->ActiveWorkers() == 0; }, kBoundMs));
  EventDispatchGuard::SetErrorHook({});
  logged.sort();
  EXPECT_EQ(logged, QStringList({"unknown failure", "磁盘已满"}));
}

TEST_F(WorkerTest, ThreeWorkersOfOneWindowRunAtTheSameTime) {
  Window* w = MakeWindow();
  // Makes CloseAllowed depend on the running workers: false while three are active, true once the
  // count is back to 0.
  w->RefuseCloseWhileBusy = true;
  std::latch allStarted{3};
  std::binary_semaphore finish{0};
  std::atomic<int> ended{0};
  for (int k = 0; k < 3; ++k) {
    Start(w, [&, w, k] {
      TMySyncProcedure2<int, int>(w, &Window::NotePair, k, 0).Sync();
      // If the workers ran one after another, the first would wait here for two that had not
      // started, and the log would not reach its 6 entries (3 workers with 2 steps).
      allStarted.arrive_and_wait();  // only passes when all three run at once
      TMySyncProcedure2<int, int>(w, &Window::NotePair, k, 1).Sync();
      // Each worker takes the single permit and gives it back at once, so one release from the
      // test lets all three through in turn.
      finish.acquire();
      finish.release();
      ++ended;
    });
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->size() == 6; }, kBoundMs));
  EXPECT_EQ(w->ActiveWorkers(), 3);
  EXPECT_FALSE(w->CloseAllowed());
  finish.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 3 && w->ActiveWorkers() == 0; }, kBoundMs));
  EXPECT_TRUE(w->CloseAllowed());
}

// Runs 40 workers with 25 steps each, 1000 entries in total. The order between workers is left
// open; within one worker, "7:0" has to come before "7:1" and so on.
TEST_F(WorkerTest, ManyWorkersInterleaveButKeepTheirOwnOrder) {
  constexpr int kWorkers = 40;
  constexpr int kSteps = 25;
  Window* w = MakeWindow();
  std::atomic<int> ended{0};
  for (int k = 0; k < kWorkers; ++k) {
    Start(w, [&, w, k] {
      for (int i = 0; i < kSteps; ++i) TMySyncProcedure2<int, int>(w, &Window::NotePair, k, i).Sync();
      ++ended;
    });
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended == kWorkers; }, kBoundMs));
  ASSERT_EQ(log->size(), kWorkers * kSteps);
  // Holds the next step number expected from each worker. An entry that is missing, doubled or out
  // of turn breaks the comparison for its worker.
  QVector<int> next(kWorkers, 0);
  for (const QString& entry : *log) {
    const int worker = entry.section(':', 0, 0).toInt();
    EXPECT_EQ(entry.section(':', 1, 1).toInt(), next[worker]++) << "worker " << worker;
  }
}

// The exit worker waits for its step, and that step runs the drain. A drain that also waited for
// the exit worker could not succeed, because that worker cannot end before the step returns. So it
// has to leave out the worker whose step it is called from and wait for the other one.
TEST_F(WorkerTest, ExitDrainCalledFromTheExitWorkersStepWaitsForTheOthersOnly) {
  Window* w = MakeWindow();
  std::binary_semaphore otherMayFinish{0};
  std::atomic<bool> otherEnded{false};
  Start(w, [&, w] {
    otherMayFinish.acquire();
    TMySyncProcedure(w, &Window::Late).Sync();  // runs while the drain pumps events
    otherEnded = true;
  });

  bool drained = false;
  bool otherEndedWhenDrainReturned = false;
  std::atomic<bool> exitEnded{false};
  bool droppedAfterDrain = false;
  Start(w, [&] {
    TThread::Synchronize(nullptr, [&] {  // FinishExit
      // Released inside the step, so the other worker's step arrives while the GUI thread is
      // already busy here and can run only from within the drain.
      otherMayFinish.release();
      drained = WorkerRegistry::Drain(std::chrono::seconds(10));
      // Taken right after the drain returns; a check made later could pass even if the drain had
      // not waited.
      otherEndedWhenDrainReturned = otherEnded;
    });
    try {
      // The gate stays closed after a successful drain, so even a step without a window is
      // refused, with StepDropped thrown in the worker.
      TThread::Synchronize(nullptr, [] {});
    } catch (const StepDropped&) {
      droppedAfterDrain = true;
    }
    exitEnded = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return exitEnded.load(); }, kBoundMs));
  EXPECT_TRUE(drained);
  EXPECT_TRUE(otherEndedWhenDrainReturned);
  EXPECT_TRUE(droppedAfterDrain);
  EXPECT_EQ(*log, QStringList({"late"}));
}

// The worker is held at the semaphore, so the 30 ms run out and the drain returns false. The gate
// is closed all the same: giving up on a worker does not let new steps in.
TEST_F(WorkerTest, DrainGivesUpAfterItsLimitWhenAWorkerDoesNotEnd) {
  Window* w = MakeWindow();
  std::binary_semaphore release{0};
  std::atomic<bool> ended{false};
  Start(w, [&] {
    release.acquire();
    ended = true;
  });
  EXPECT_FALSE(WorkerRegistry::Drain(std::chrono::milliseconds(30)));
  EXPECT_TRUE(WorkerRegistry::GateClosed());
  // The body uses locals of this test by reference, so it has to be let go and seen to end before
  // the test returns.
  release.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load() && w->ActiveWorkers() == 0; }, kBoundMs));
}

}  // namespace
