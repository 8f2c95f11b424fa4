/*
 * Keeps one program-wide map from lower-cased table names to shared editor factories, so a table
 * is found in any case and an unknown one gives an empty pointer.
 */
#include "ui/common/LookupEditors.h"

#include <QHash>

namespace ui {
namespace {

QHash<QString, std::shared_ptr<LookupEditorFactory>>& Table() {
  static QHash<QString, std::shared_ptr<LookupEditorFactory>> table;
  return table;
}

}  // namespace

void LookupEditors::Register(const QString& table, std::shared_ptr<LookupEditorFactory> factory) {
  if (factory) {
    Table().insert(table.toLower(), std::move(factory));
  } else {
    Table().remove(table.toLower());
  }
}

std::shared_ptr<LookupEditorFactory> LookupEditors::Find(const QString& table) {
  return Table().value(table.toLower());
}

void LookupEditors::Clear() { Table().clear(); }

}  // namespace ui
