#pragma once
// One view of a DataGrid (the main view or the frozen one at its left), a
// row table view over the grid's flat row model. Paints only the rows in sight:
// group rows (expand button, "caption : value" title, summaries under their
// columns) and group-footer rows itself, data rows through the column
// delegates, and the no-data text centred in an empty viewport. A group row
// opens and closes with its button, a double click, Right/Left or +/-.
// With cell navigation, Tab and Enter (an open editor committed first) move
// to the next cell, past a row's last cell on to the next row's first, past
// the last row back to the first; Shift+Tab moves back.
#include "platform/grid/GridLook.h"
#include "platform/grid/RowTableView.h"

namespace plat::ui {

class GroupingProxy;

class GridView : public RowTableView {
  Q_OBJECT

 public:
  GridView(GroupingProxy* proxy, const GridLook* look, QWidget* parent = nullptr);

  // The view that shows the first data column draws the group titles.
  void SetShowsGroupTitle(bool on) { m_showsTitle = on; }
  void SetShowsNoDataText(bool on) { m_showsNoData = on; }
  bool IsExpanded(const QModelIndex& groupRow) const;
  void SetExpanded(const QModelIndex& groupRow, bool expanded);
  // Where a group row's expand button sits, in viewport coordinates.
  QRect ExpandButtonRect(const QModelIndex& groupRow) const;
  int FirstDataSection() const;  // -1 when the view shows no data column
  // Hands the value of an open cell editor to the model and closes the editor.
  void CommitEdit();
  void SetCellNavigation(bool on);
  bool CellNavigation() const { return m_cellNavigation; }
  // The cell `step` cells on from `from` (1 or -1), in the order the cells
  // are shown, wrapping at the row ends and at the last and first row.
  QModelIndex NextCell(const QModelIndex& from, int step) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  bool IsGroupRow(const QModelIndex& index) const;
  void MoveToCell(const QModelIndex& next);
  void DrawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void DrawGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void DrawFooterRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void DrawNoDataText(QPainter* painter) const;
  QRect SectionRect(int logical, const QRect& row) const;

  GroupingProxy* m_proxy;
  const GridLook* m_look;
  bool m_showsTitle = false;
  bool m_showsNoData = false;
  bool m_cellNavigation = false;
  bool m_movingCell = false;
};

}  // namespace plat::ui
