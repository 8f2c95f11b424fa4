/*
 * Forwards the plain select to OpenPagedQuery in mode 0; the page number 1 has no effect in that
 * mode.
 */
#include "core/QueryToMemTable.h"

#include "core/PagedQuery.h"

namespace core {

QueryCounts OpenQueryToMemTable(plat::db::MemTable* target, const QString& from, const QString& fields,
                                const QString& order, const QString& keyColumn, const QString& filter) {
  return OpenPagedQuery(target, 0, from, fields, order, keyColumn, 1, filter);
}

}  // namespace core
