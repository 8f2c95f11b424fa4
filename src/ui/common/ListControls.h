#pragma once
// Pieces the paged list windows (directories, document queries) build and
// run alike: their flat text buttons, the search bar over the grid, the grid
// with ticked rows, the rows the operator ticked and the hand-over of a
// loaded page.
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QWidget;

namespace plat::db {
class MemTable;
}
namespace plat::ui {
class DataGrid;
}

namespace ui {

// A flat tool button that shows its text only.
QToolButton* ListToolButton(const QString& name, const QString& text, QWidget* parent);

// "字段名：" [choice] "条件：" [text] [查询], named Label6, ComboBox1, Label7,
// Edit1 and SpeedButton3; the choice lists `items`, all of them visible at once.
struct ListSearchBar {
  QLabel* fieldLabel = nullptr;
  QComboBox* choice = nullptr;
  QLabel* conditionLabel = nullptr;
  QLineEdit* text = nullptr;
  QToolButton* query = nullptr;
};
ListSearchBar AddListSearchBar(QHBoxLayout* bar, QWidget* parent, const QStringList& items);
// Wires 查询 and Enter in the text to the window's SpeedButton3Click, a
// choice picked in the list to its ComboBox1Change.
template <class Window>
void ConnectListSearchBar(const ListSearchBar& search, Window* window) {
  QObject::connect(search.query, &QToolButton::clicked, window, &Window::SpeedButton3Click);
  QObject::connect(search.text, &QLineEdit::returnPressed, window, &Window::SpeedButton3Click);
  QObject::connect(search.choice, qOverload<int>(&QComboBox::activated), window,
                   [window] { window->ComboBox1Change(); });
}
// The choice "显示全部" (which loads every row without a text) is selected.
bool ShowAllChosen(const QComboBox* choice);

// A list grid over `table` keyed by `keyColumn`, with a tick box on every row
// and in the header, the no-data text and the hint of its menu, which
// `menu` is and pops up on a right click.
void SetUpTickedGrid(plat::ui::DataGrid* grid, plat::db::MemTable* table, const QString& keyColumn,
                     QMenu* menu);

// A ticked row: its index among the rows the grid shows (from 0) and its key.
struct TickedRow {
  int rowIndex = 0;
  int id = 0;
};
// The ticked rows, as the grid lists them.
QList<TickedRow> TickedRows(const plat::ui::DataGrid& grid);

// Window thread: the list's table takes the rows of a load, or is closed when
// the load returned none (it failed).
void TakeLoadedRows(plat::db::MemTable& list, plat::db::MemTable& rows);

}  // namespace ui
