#pragma once
// The rights grid of the staff editor: modules down (rows 1 to 32), the eight
// operations across (columns 2 to 9), row 0 and columns 0 and 1 fixed (the
// running number and the module name). A granted cell shows a red bold "√" on
// a white ground, selected or not. A left press on an operation cell toggles
// that cell; the right button only selects the cell and opens the grid's menu
// (添加所有权限, 清除本行所有权限 ...). No key toggles, no cell can be typed into.
#include <QMouseEvent>
#include <QTableWidget>

#include "basedata/StaffRightMarks.h"

class QMenu;

namespace basedata {

class StaffRightsGrid : public QTableWidget {
  Q_OBJECT

 public:
  StaffRightsGrid(StaffRightMarks& marks, QWidget* parent = nullptr);

  // The cell last selected; 0 until a cell was selected.
  int SelRow = 0;
  int SelCol = 0;

  QMenu* PopupMenu2;
  QAction* N4;   // 添加所有权限
  QAction* N5;   // 清除所有权限
  QAction* N7;   // 添加本行所有权限
  QAction* N8;   // 清除本行所有权限
  QAction* N10;  // 添加本列所有权限
  QAction* N11;  // 清除本列所有权限

  // Two columns with the running numbers and module names, every mark cleared.
  void ResetRightsGrid();
  // The full grid: the operation columns with their headers and marks.
  // `pageWidth` gives the width of the operation columns.
  void ShowRightsGroup(int pageWidth);
  // Toggles an operation cell (a left press on it).
  void ToggleCell(int row, int column);
  void SetAllRights(bool granted);
  void SetRowRights(bool granted);
  void SetColumnRights(bool granted);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // A double click arrives as two presses: the cell ends as it was.
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetCell(int row, int column, bool granted);
  QTableWidgetItem* CellItem(int row, int column);
  StaffRightMarks& m_marks;
};

}  // namespace basedata
