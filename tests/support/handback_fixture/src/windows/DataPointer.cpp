// Broken on purpose: the step copies a pointer into the worker's buffer.
void Window::LoadThread(plat::ui::HandBack& back) {
  QByteArray bytes = Load();
  const char* shown = bytes.data();
  back.Post([this, shown] { Show(shown); });
}
