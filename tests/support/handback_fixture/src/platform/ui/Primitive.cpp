// The platform's own crossing is allowed.
void Crossing() {
  SynchronizeCall([&] { Run(); });
}
// The platform may call a method by its name (a slot of Qt's own).
void Quit(QEventLoop& loop) { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); }
