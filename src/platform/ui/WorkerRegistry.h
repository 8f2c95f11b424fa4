#pragma once
// Book of every running worker thread of the process. The exit path drains it
// (waits, while the GUI keeps running, until the workers have ended) and then
// closes the gate: hand-backs of workers that still run afterwards are dropped.
#include <QtGlobal>
#include <chrono>

namespace plat::ui {

class WorkerRegistry {
 public:
  using WorkerId = quint64;

  // Books a worker that is about to start; returns its id (never 0).
  static WorkerId Register();
  // Called by the worker's own thread as its last act.
  static void Unregister(WorkerId id);
  // Marks the calling thread as the thread of worker `id`.
  static void EnterWorker(WorkerId id);
  // Id of the worker running on the calling thread; 0 on any other thread.
  static WorkerId CurrentWorker();
  // Number of workers booked and not yet ended.
  static int Running();

  // Waits at most `limit` until every worker has ended, except the workers whose
  // hand-back step is running on the GUI thread at this moment (the exit worker
  // that handed over the step calling this). On the GUI thread it keeps
  // processing events meanwhile, so the others' hand-backs still run. Closes the
  // gate afterwards. True when all of them ended in time.
  static bool Drain(std::chrono::milliseconds limit);
  // True after Drain: hand-backs of workers throw StepDropped instead of running.
  static bool GateClosed();
  // True from the start of a Drain: long work polls it to end early.
  static bool Draining();
  // Opens the gate again (a new application object).
  static void Reopen();

  // GUI thread: marks that a hand-back step of `worker` is running for its lifetime.
  class StepScope {
   public:
    explicit StepScope(WorkerId worker);
    ~StepScope();
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;
  };
};

}  // namespace plat::ui
