// Broken on purpose: a slot looked up by its name and called through the
// meta-object: a rename breaks it at run time without a word.
void Window::RefreshLater() {
  const QMetaObject* meta = metaObject();
  meta->method(meta->indexOfMethod("Refresh()")).invoke(this, Qt::QueuedConnection);
}
