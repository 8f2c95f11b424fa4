#pragma once
// One tree view of a DataGrid (the main view or the frozen one at its left).
// Draws group rows (expand button, "caption : value" title, summaries under
// their columns) and group-footer rows itself, data rows through the
// column delegates, and the no-data text centred in an empty viewport.
#include <QTreeView>

#include "platform/grid/GridLook.h"

namespace plat::ui {

class GroupingProxy;

class GridTreeView : public QTreeView {
  Q_OBJECT

 public:
  GridTreeView(const GroupingProxy* proxy, const GridLook* look, QWidget* parent = nullptr);

  // The view that shows the first data column draws the group titles.
  void SetShowsGroupTitle(bool on) { m_showsTitle = on; }
  void SetShowsNoDataText(bool on) { m_showsNoData = on; }
  // Where a group row's expand button sits, in viewport coordinates.
  QRect ExpandButtonRect(const QModelIndex& groupRow) const;
  int FirstDataSection() const;  // -1 when the view shows no data column

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

 private:
  void DrawGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void DrawFooterRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  QRect SectionRect(int logical, const QRect& row) const;

  const GroupingProxy* m_proxy;
  const GridLook* m_look;
  bool m_showsTitle = false;
  bool m_showsNoData = false;
};

}  // namespace plat::ui
