#pragma once
// An item view over a flat table model whose rows all have one height, with
// a horizontal header on top. Row geometry is arithmetic (top row from the
// vertical scroll bar, which counts rows), so the view keeps nothing per row:
// a million rows cost what thirty do until they are painted. Rows are
// selected whole; Home and End go to the first and last row.
//
// With a row-height function (cells that grow to fit their text) the rows in
// sight are measured one by one from the top row; the scroll bar still counts
// rows.
#include <QAbstractItemView>
#include <QHeaderView>
#include <functional>

namespace plat::ui {

class RowTableView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit RowTableView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  // The view takes the header as its child.
  void SetHeader(QHeaderView* header);
  QHeaderView* header() const { return m_header; }
  void setHeaderHidden(bool hide);
  // A click on a header section sorts the model by it.
  void setSortingEnabled(bool on);
  void sortByColumn(int column, Qt::SortOrder order);

  void SetRowHeight(int height);
  // Heights per row (never below the uniform height); empty: all rows alike.
  void SetRowHeightFunction(std::function<int(int row)> heightOf);
  bool HasRowHeightFunction() const { return static_cast<bool>(m_heightOf); }
  int rowHeight(int row = 0) const;
  int TopRow() const;
  int VisibleRows() const;  // rows that fit whole into the viewport, at least 1
  int rowAt(int y) const;   // -1 outside the rows
  int rowViewportPosition(int row) const;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void reset() override;

 private:
  int RowCount() const;
  int RowAtClamped(int y) const;
  int RowsFittingBackFrom(int row) const;  // rows ending with `row` that fit into the viewport
  int NextVisibleColumn(int column, int step) const;
  void OnRowsChanged();

  QHeaderView* m_header = nullptr;
  int m_rowHeight = 22;
  std::function<int(int)> m_heightOf;
  bool m_inGeometries = false;
  QMetaObject::Connection m_rowsRemoved;
  QMetaObject::Connection m_sorting;
};

}  // namespace plat::ui
