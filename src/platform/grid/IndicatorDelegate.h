#pragma once
// Draws the row-number indicator column: "(n+)" and "[+]" on group rows, the
// number within the group on data rows (bold blue when selected), and, when
// the grid shows data-row check boxes, a tick box that toggles the row's
// selection.
#include <QStyledItemDelegate>

#include "platform/grid/GridLook.h"

namespace plat::ui {

class IndicatorDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit IndicatorDelegate(const GridLook* look, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // Where the tick box of a data row's indicator cell sits.
  static QRect CheckBoxRect(const QRect& cell);

  // Colours of the indicator texts.
  static QColor GroupMarkColor() { return QColor(0xFF, 0x00, 0xFF); }   // "[+]"
  static QColor GroupCountColor() { return QColor(0x00, 0x00, 0xFF); }  // "(n+)"
  static QColor SelectedNumberColor() { return QColor(0x18, 0x90, 0xFF); }

 private:
  const GridLook* m_look;
};

// Paints the check box used in the indicator cells and the indicator header.
void PaintIndicatorCheckBox(QPainter* painter, const QRect& rect, Qt::CheckState state,
                            const QWidget* widget);

}  // namespace plat::ui
