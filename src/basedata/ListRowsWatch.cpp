/*
 * Keeps the watch registered with its table while both exist; a table destroyed first leaves a
 * null pointer, so nothing is unregistered.
 */
#include "basedata/ListRowsWatch.h"

#include "platform/dataset/MemTable.h"

namespace basedata {

ListRowsWatch::ListRowsWatch(plat::db::MemTable& table, std::function<void()> changed)
    : m_table(&table), m_changed(std::move(changed)) {
  m_table->AddListener(this);
}

ListRowsWatch::~ListRowsWatch() {
  if (m_table != nullptr) m_table->RemoveListener(this);
}

}  // namespace basedata
