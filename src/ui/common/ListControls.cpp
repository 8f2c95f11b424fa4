/*
 * Builds and runs the parts that list windows share: flat buttons, the search row, a grid with
 * tick boxes, and the steps that read its ticks and refill its table. AddListSearchBar hands back
 * raw pointers to widgets that belong to the given parent, so the caller may use them only while
 * that parent lives. SetUpTickedGrid ties grid, table and menu together once; afterwards
 * TickedRows reads the ticks through the grid's controller and TakeLoadedRows replaces the table's
 * content.
 */
#include "ui/common/ListControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <utility>

#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"

namespace ui {

QToolButton* ListToolButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  return button;
}

ListSearchBar AddListSearchBar(QHBoxLayout* bar, QWidget* parent, const QStringList& items) {
  ListSearchBar search;
  search.fieldLabel = new QLabel(QStringLiteral("字段名："), parent);
  search.fieldLabel->setObjectName(QStringLiteral("Label6"));
  bar->addWidget(search.fieldLabel);
  search.choice = new QComboBox(parent);
  search.choice->setObjectName(QStringLiteral("ComboBox1"));
  search.choice->addItems(items);
  search.choice->setMaxVisibleItems(search.choice->count());
  search.choice->setMinimumWidth(150);
  bar->addWidget(search.choice);
  search.conditionLabel = new QLabel(QStringLiteral("条件："), parent);
  search.conditionLabel->setObjectName(QStringLiteral("Label7"));
  bar->addWidget(search.conditionLabel);
  search.text = new QLineEdit(parent);
  search.text->setObjectName(QStringLiteral("Edit1"));
  search.text->setMinimumWidth(200);
  bar->addWidget(search.text);
  search.query = ListToolButton(QStringLiteral("SpeedButton3"), QStringLiteral("查询"), parent);
  bar->addWidget(search.query);
  return search;
}

// Compares the visible text, so the item put into the choice must be spelled exactly like this
// one.
bool ShowAllChosen(const QComboBox* choice) { return choice->currentText() == QStringLiteral("显示全部"); }

void SetUpTickedGrid(plat::ui::DataGrid* grid, plat::db::MemTable* table, const QString& keyColumn,
                     QMenu* menu) {
  grid->setToolTip(QStringLiteral("单击右键更多操作......"));
  grid->SetDataSet(table);
  grid->SetKeyFieldNames(keyColumn);
  grid->SetCheckBoxSelection(true, true);
  grid->SetNoDataText(core::NoDataText);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in the grid's own coordinates, while popup wants screen coordinates. With
  // the menu as context object the connection ends when the menu is destroyed.
  QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                   [grid, menu](const QPoint& at) { menu->popup(grid->mapToGlobal(at)); });
}

QList<TickedRow> TickedRows(const plat::ui::DataGrid& grid) {
  QList<TickedRow> rows;
  const plat::ui::DataControllerFacade& controller = grid.DataController();
  for (int i = 0; i < controller.GetSelectedCount(); ++i) {
    const int record = controller.SelectedRecordIndex(i);
    // A selected entry with a negative record index has no record to take a key from, so the
    // result can be shorter than GetSelectedCount.
    if (record < 0) continue;
    rows.append({controller.GetSelectedRowIndex(i), controller.GetRecordId(record).toInt()});
  }
  return rows;
}

void TakeLoadedRows(plat::db::MemTable& list, plat::db::MemTable& rows) {
  if (rows.Active()) {
    list.TakeData(std::move(rows));
  } else {
    list.Close();
  }
}

}  // namespace ui
