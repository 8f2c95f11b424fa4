// Broken on purpose: a step wrapped in a std::function captures by reference.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  back.Post(std::function<void()>{[&] { Show(text); }});
}
