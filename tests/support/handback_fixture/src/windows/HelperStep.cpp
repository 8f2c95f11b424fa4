// Broken on purpose: a helper returns the step, which captures by reference.
namespace {
auto ShowStep(Window* window, const QString& text) {
  return [&] { window->Show(text); };
}
}  // namespace

void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  back.Post(ShowStep(this, text));
}
