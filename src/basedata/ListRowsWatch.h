#pragma once
// Tells its owner whenever the rows of a list table change (a row an editor
// writes into it, one it changes there), for as long as the watch lives.
#include <functional>

#include "platform/dataset/MemTableListener.h"

namespace plat::db {
class MemTable;
}

namespace basedata {

class ListRowsWatch : private plat::db::MemTableListener {
 public:
  // `changed` runs inside the table's change: it must not change the table itself.
  ListRowsWatch(plat::db::MemTable& table, std::function<void()> changed);
  ~ListRowsWatch() override;
  ListRowsWatch(const ListRowsWatch&) = delete;
  ListRowsWatch& operator=(const ListRowsWatch&) = delete;

 private:
  void TableReset() override { m_changed(); }
  void RowChanged(int) override { m_changed(); }
  void CursorMoved(int) override {}
  void TableDestroyed() override { m_table = nullptr; }

  plat::db::MemTable* m_table;
  std::function<void()> m_changed;
};

}  // namespace basedata
