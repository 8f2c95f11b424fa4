// Broken on purpose: the worker blocks on the GUI thread itself.
void Window::LoadThread() {
  QString text = Load();
  QMetaObject::invokeMethod(
      this, [this, text] { Show(text); }, Qt::BlockingQueuedConnection);
}
