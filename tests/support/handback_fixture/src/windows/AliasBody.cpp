// Broken on purpose: a worker body whose hand-back has another name queues a
// call that holds a pointer to one of its own variables, which is gone by the
// time the window runs the call.
using Back = plat::ui::HandBack;

void Window::CountThread() {
  StartWorker([window = this](Back& back) {
    int local = 0;
    int* p = &local;
    QTimer::singleShot(0, window, [p] { ++*p; });
    back.Post([] {});
  });
}
