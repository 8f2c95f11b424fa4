#pragma once
// Draws and edits the data cells of a grid column by its editor kind: text
// kinds (0, 5, 8, 11 with an inert ellipsis button), images from bytes (1),
// check boxes (2), icon + description (3), number masks (4, 7), dates (6),
// progress bars (9) and the first line of long texts (10). The grid's
// custom-draw callback may change colour, weight and strike-out first.
#include <QStyledItemDelegate>

#include "platform/grid/GridLook.h"

namespace plat::ui {

class GroupingProxy;

class CellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  CellDelegate(const GroupingProxy* proxy, const GridLook* look, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // The style of a data cell before drawing: content/even/odd or selection,
  // then the custom-draw callback.
  CellStyle StyleOf(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  void PaintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                    const QModelIndex& index, const CellStyle& style) const;

  const GroupingProxy* m_proxy;
  const GridLook* m_look;
};

// Fills a cell and draws its right and bottom grid lines.
void PaintCellFrame(QPainter* painter, const QRect& rect, const QColor& background, const QColor& line);

}  // namespace plat::ui
