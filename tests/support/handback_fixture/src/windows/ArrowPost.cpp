// Broken on purpose: the hand-back is reached through a pointer.
void Window::LoadThread(plat::ui::HandBack* back) {
  QString text = Load();
  back->Post([&] { Show(text); });
}
