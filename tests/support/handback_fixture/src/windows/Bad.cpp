// Broken on purpose: the hand-back check must name this file twice.
void Window::LoadThread(plat::ui::HandBack& back) {
  QString text = Load();
  back.Post([this, &text] { Show(text); });
  plat::ui::SynchronizeCall([this] { Done(); });
}
