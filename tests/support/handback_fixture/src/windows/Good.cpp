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
