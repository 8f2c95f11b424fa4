// Kept to the rule: steps hold copies; the worker's own closures may refer to it.
void Window::LoadThread(plat::ui::HandBack& back) {
  plat::db::MemTable rows = Load();
  back.Deliver(std::move(rows), [this](plat::db::MemTable loaded) { Show(loaded); });
  const int answer = back.Ask([this] { return Choice(); }, 0);
  Save(answer, [this, &back] { back.Post([this] { Step(); }); });
  // Named closures and pointers that stay on the worker, and a named step by copy.
  auto count = [&] { return rows.RecordCount(); };
  plat::db::MemTable* table = &rows;
  Report(count(), table->RecordCount());
  auto done = [this, answer] { Finish(answer); };
  back.Post(done);
}

// A step may queue a call of the window: it runs on the GUI thread, after the
// worker has gone on.
void Window::SaveThread(plat::ui::HandBack& back) {
  const int id = Save();
  back.Post([this, id] { QTimer::singleShot(0, this, [this, id] { OpenDialog(id); }); });
}

// Outside a worker a queued call on the window is the GUI thread's own.
void Window::showEvent() {
  QMetaObject::invokeMethod(
      this, [this] { Focus(); }, Qt::QueuedConnection);
}

// A call queued on a loop of this thread that it waits for says why.
bool Window::WaitForFrame() {
  QEventLoop loop;
  bool late = false;
  // Not a hand-back: queued on this thread's own loop, which runs until the
  // call or the frame ends it, before anything it refers to goes.
  QTimer::singleShot(5000, &loop, [&] {
    late = true;
    loop.quit();
  });
  loop.exec();
  return !late;
}
