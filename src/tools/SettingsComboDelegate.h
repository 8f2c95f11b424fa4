#pragma once
// Cell editing of the numbering grid: the method, separator and start-number
// columns offer their valid values in a drop-down list; every other cell is
// edited and drawn as the grid's own cells are.
#include <QHash>
#include <QStringList>

#include "platform/grid/CellDelegate.h"

namespace plat::ui {
class DataGrid;
}

namespace tools {

class SettingsComboDelegate : public plat::ui::CellDelegate {
  Q_OBJECT
 public:
  // `items`: field name (lower case) -> the values its list offers.
  SettingsComboDelegate(plat::ui::DataGrid* grid, QHash<QString, QStringList> items);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  QString FieldOf(const QModelIndex& index) const;

  plat::ui::DataGrid* m_grid;
  QHash<QString, QStringList> m_items;
};

}  // namespace tools
