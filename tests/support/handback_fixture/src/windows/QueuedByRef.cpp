// Broken on purpose: a queued call that refers to the caller's variables,
// with no word on why they outlive it.
void Window::Refresh() {
  QString text = Current();
  QTimer::singleShot(0, this, [&] { Show(text); });
}
