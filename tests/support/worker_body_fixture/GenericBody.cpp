// A worker body written generically ([](auto& back)): it must not compile,
// whichever way it is started or passed on (see generic_worker_body_fails).
#include <QTimer>
#include <functional>

#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WorkerBody.h"
#include "platform/ui/WorkerTask.h"

// A window's own way of starting its workers, as the bill windows have one.
void StartWorker(plat::ui::WorkerBody body) { plat::ui::WorkerTask::Start(nullptr, std::move(body)); }

void StartGenericBody() {
  auto body = [](auto& back) {
    int local = 0;
    int* pointer = &local;
    // A queued call from the worker with a pointer to its own local: what
    // the hand-back check would name if it knew this is a worker body.
    QTimer::singleShot(0, [pointer] { ++*pointer; });
    (void)back;
  };
#if defined(THROUGH_PROCEDURE)
  plat::ui::TMyAnonymousProcedure(nullptr, body).Start();
#elif defined(THROUGH_WINDOW)
  StartWorker(body);
#elif defined(THROUGH_FUNCTION)
  std::function<void(plat::ui::HandBack&)> kept = body;
  plat::ui::WorkerTask::Start(nullptr, kept);
#elif defined(THROUGH_BODY)
  plat::ui::WorkerTask::Body kept = body;
  plat::ui::WorkerTask::Start(nullptr, kept);
#else
  plat::ui::WorkerTask::Start(nullptr, body);
#endif
}
