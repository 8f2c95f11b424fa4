/*
 * Announces changed category tables through one shared object, created on first use, whose Changed
 * signal carries the table name.
 */
#include "basedata/CategoryTableChanges.h"

namespace basedata {

CategoryTableChanges& CategoryTableChanges::Instance() {
  static CategoryTableChanges changes;
  return changes;
}

void CategoryTableChanges::NoteChanged(const QString& table) { emit Instance().Changed(table); }

}  // namespace basedata

#include "moc_CategoryTableChanges.cpp"
