// Broken on purpose: the pointer to the worker's variable is taken in
// braces, then copied into the step.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  QString* shown{&text};
  back.Post([this, shown] { Show(*shown); });
}
