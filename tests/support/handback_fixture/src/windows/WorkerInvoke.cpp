// Broken on purpose: a worker body started by a closure queues a call itself.
void Window::Start() {
  plat::ui::WorkerTask::Start(this, [this](plat::ui::HandBack& back) {
    const int n = Count();
    back.Post([this, n] { Show(n); });
    QMetaObject::invokeMethod(
        this, [this, n] { Show(n); }, Qt::QueuedConnection);
  });
}
