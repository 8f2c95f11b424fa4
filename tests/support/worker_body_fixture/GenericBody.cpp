// A worker body written generically ([](auto& back)): it must not compile,
// whichever way it is started (see generic_worker_body_fails).
#include <QTimer>

#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WorkerTask.h"

void StartGenericBody() {
  auto body = [](auto& back) {
    int local = 0;
    int* pointer = &local;
    // A queued call from the worker with a pointer to its own local: what
    // the hand-back check would name if it knew this is a worker body.
    QTimer::singleShot(0, [pointer] { ++*pointer; });
    (void)back;
  };
#ifdef THROUGH_PROCEDURE
  plat::ui::TMyAnonymousProcedure(nullptr, body).Start();
#else
  plat::ui::WorkerTask::Start(nullptr, body);
#endif
}
