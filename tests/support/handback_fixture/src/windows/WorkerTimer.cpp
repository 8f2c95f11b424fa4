// Broken on purpose: the worker queues a call to the window with a timer; it
// does not wait for the window, and the call may outlive what it refers to.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  QTimer::singleShot(0, this, [this, text] { Show(text); });
  back.Post([this] { Step(); });
}
