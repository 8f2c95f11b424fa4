/*
 * Keeps the process-wide set of running workers and lets the exit wait for it to empty. An id
 * enters the set in Register and leaves it in Unregister, which wakes both kinds of waiter in
 * Drain: a thread on the condition variable and the GUI event loop. g_mutex guards the set and the
 * id counter; the two flags are atomic so that they can be polled without it.
 */
#include "platform/ui/WorkerRegistry.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ui/GuiThread.h"

namespace plat::ui {
namespace {

std::mutex g_mutex;
std::condition_variable g_ended;
std::set<WorkerRegistry::WorkerId> g_running;
// Starts at 1 because 0 in tl_worker means that the thread is no worker.
WorkerRegistry::WorkerId g_nextId = 1;
std::atomic<bool> g_gateClosed{false};
std::atomic<bool> g_draining{false};
thread_local WorkerRegistry::WorkerId tl_worker = 0;
// Workers whose hand-back step runs on the GUI thread right now (GUI thread only).
std::vector<WorkerRegistry::WorkerId> g_stepStack;

// The caller holds g_mutex. Only running ids are counted, so an excluded id that has already ended
// changes nothing: running 3, 5, 8 without 5 and 9 gives 2.
int CountOthers(const std::vector<WorkerRegistry::WorkerId>& excluded) {
  return static_cast<int>(std::count_if(g_running.begin(), g_running.end(), [&](WorkerRegistry::WorkerId id) {
    return std::find(excluded.begin(), excluded.end(), id) == excluded.end();
  }));
}

void WakeGuiThread() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
      dispatcher->wakeUp();
    }
  }
}

}  // namespace

WorkerRegistry::WorkerId WorkerRegistry::Register() {
  std::lock_guard lock(g_mutex);
  const WorkerId id = g_nextId++;
  g_running.insert(id);
  return id;
}

void WorkerRegistry::Unregister(WorkerId id) {
  {
    std::lock_guard lock(g_mutex);
    g_running.erase(id);
  }
  g_ended.notify_all();
  WakeGuiThread();
}

void WorkerRegistry::EnterWorker(WorkerId id) { tl_worker = id; }

WorkerRegistry::WorkerId WorkerRegistry::CurrentWorker() { return tl_worker; }

int WorkerRegistry::Running() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_running.size());
}

bool WorkerRegistry::Drain(std::chrono::milliseconds limit) {
  // Set before the wait, so that work polling Draining can end early while there is still time.
  g_draining = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool allEnded = false;
  if (IsGuiThread()) {
    // A copy, because steps run by processEvents below push and pop the stack. The workers in it
    // wait for steps that cannot return before this call does, so waiting for them would use up
    // the whole limit.
    const std::vector<WorkerId> excluded = g_stepStack;
    // Wakes the loop now and then so that the deadline is seen without other events.
    QTimer wake;
    wake.start(50);
    for (;;) {
      {
        std::lock_guard lock(g_mutex);
        allEnded = CountOthers(excluded) == 0;
      }
      if (allEnded || std::chrono::steady_clock::now() >= deadline) break;
      // Runs without g_mutex: a step that starts a worker locks it in Register on this same
      // thread.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  } else {
    // On a thread that is no worker this holds 0, which matches no id.
    const std::vector<WorkerId> excluded{tl_worker};
    std::unique_lock lock(g_mutex);
    allEnded = g_ended.wait_until(lock, deadline, [&] { return CountOthers(excluded) == 0; });
  }
  // The gate closes after a timeout too, which is when workers are left to be shut out.
  g_gateClosed = true;
  return allEnded;
}

bool WorkerRegistry::GateClosed() { return g_gateClosed; }

bool WorkerRegistry::Draining() { return g_draining; }

void WorkerRegistry::Reopen() {
  g_gateClosed = false;
  g_draining = false;
}

// A stack, since a step that processes events can have another step run inside it.
WorkerRegistry::StepScope::StepScope(WorkerId worker) { g_stepStack.push_back(worker); }

WorkerRegistry::StepScope::~StepScope() { g_stepStack.pop_back(); }

}  // namespace plat::ui
