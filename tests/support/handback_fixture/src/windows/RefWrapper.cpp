// Broken on purpose: the step holds a reference wrapper.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  back.Post([this, held = std::cref(text)] { Show(held.get()); });
}
