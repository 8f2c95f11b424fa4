// Broken on purpose: a worker body whose hand-back is named through an alias
// of another file (BackRef.h) queues a call that holds a pointer to one of
// its own variables.
#include "BackRef.h"

void Window::HeaderAliasThread() {
  StartWorker([window = this](BackRef back) {
    int local = 0;
    int* p = &local;
    QTimer::singleShot(0, window, [p] { ++*p; });
    back.Post([] {});
  });
}
