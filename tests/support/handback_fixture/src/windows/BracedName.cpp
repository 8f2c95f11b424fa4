// Broken on purpose: a step named with braces captures by reference.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  auto show{[&] { Show(text); }};
  back.Post(show);
}
