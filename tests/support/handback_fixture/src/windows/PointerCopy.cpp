// Broken on purpose: the step copies a pointer to the worker's variable.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  QString* shown = &text;
  back.Post([this, shown] { Show(*shown); });
}
