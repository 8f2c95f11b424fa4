/*
 * Gives chosen grid columns a drop-down editor and leaves the other cells to the base delegate.
 * The choice is made once, by field name, in createEditor; loading and storing then go by the type
 * of the editor they receive.
 */
#include "tools/SettingsComboDelegate.h"

#include <QComboBox>

#include "platform/grid/DataGrid.h"
#include "platform/grid/GroupingProxy.h"

namespace tools {

SettingsComboDelegate::SettingsComboDelegate(plat::ui::DataGrid* grid, QHash<QString, QStringList> items)
    : plat::ui::CellDelegate(grid->Proxy(), &grid->Look(), grid), m_grid(grid), m_items(std::move(items)) {}

// Columns below 1, which include the -1 of an invalid index, give an empty name. The name is
// lower-cased because the keys of `m_items` are.
QString SettingsComboDelegate::FieldOf(const QModelIndex& index) const {
  if (index.column() < 1) return QString();
  return m_grid->Proxy()->ShownColumn(index.column()).def.field.toLower();
}

QWidget* SettingsComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  const QString field = FieldOf(index);
  // A read-only cell goes to the base delegate even when its field has a list.
  if (!m_items.contains(field) || !(index.flags() & Qt::ItemIsEditable)) {
    return plat::ui::CellDelegate::createEditor(parent, option, index);
  }
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("ComboEditor_") + field);
  box->addItems(m_items.value(field));
  return box;
}

void SettingsComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (box == nullptr) {
    plat::ui::CellDelegate::setEditorData(editor, index);
    return;
  }
  const int at = box->findText(index.data(Qt::EditRole).toString());
  // A stored value that is not in the list selects the first entry, and committing the editor then
  // writes that entry in its place.
  box->setCurrentIndex(at < 0 ? 0 : at);
}

void SettingsComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (box == nullptr) {
    plat::ui::CellDelegate::setModelData(editor, model, index);
    return;
  }
  model->setData(index, box->currentText(), Qt::EditRole);
}

}  // namespace tools

#include "moc_SettingsComboDelegate.cpp"
