// Broken on purpose: a window's slot called by a name kept in a variable,
// which no compiler checks either.
void Window::Refresh() {
  const char* slot = "ReloadGrid";
  QMetaObject::invokeMethod(m_grid.get(), slot, Qt::QueuedConnection);
}
