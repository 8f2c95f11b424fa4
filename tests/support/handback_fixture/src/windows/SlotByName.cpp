// Broken on purpose: a window's slot called by its name in a string, which
// no compiler checks and which a rename breaks without a word.
void Window::Refresh() { QMetaObject::invokeMethod(m_grid.get(), "ReloadGrid", Qt::QueuedConnection); }
