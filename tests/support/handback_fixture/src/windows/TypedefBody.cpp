// Broken on purpose: a worker body whose hand-back is named by a typedef
// queues a call itself instead of handing it back.
typedef plat::ui::HandBack Carrier;

void Window::SumThread() {
  StartWorker([window = this](Carrier& back) {
    QTimer::singleShot(0, window, [window] { window->Refresh(); });
    back.Post([] {});
  });
}
