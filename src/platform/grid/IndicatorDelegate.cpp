/*
 * Draws the indicator column of the grid and lets a click on its check box select rows. Painting
 * takes the row kind and the text from the model and picks font, colour and alignment by the marks
 * in that text. The check box has no state of its own: it shows the view's selection, and a click
 * toggles that selection. CheckBoxRect serves both drawing and hit testing, so the two stay
 * aligned.
 */
#include "platform/grid/IndicatorDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "platform/grid/CellDelegate.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {

// Leaves the drawing to the application style, so the box looks like other check boxes. A partly
// checked state maps to the style's "no change" look.
void PaintIndicatorCheckBox(QPainter* painter, const QRect& rect, Qt::CheckState state,
                            const QWidget* widget) {
  QStyleOptionButton box;
  box.rect = rect;
  box.state = QStyle::State_Enabled;
  box.state |= state == Qt::Checked
                   ? QStyle::State_On
                   : (state == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off);
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// The look is kept as a pointer and read at each paint, so it must outlive the delegate.
IndicatorDelegate::IndicatorDelegate(const GridLook* look, QObject* parent)
    : QStyledItemDelegate(parent), m_look(look) {}

// The box shrinks in low rows to leave space above and below: a height of 20 gives 13 pixels, a
// height of 15 gives 11.
QRect IndicatorDelegate::CheckBoxRect(const QRect& cell) {
  const int size = qMin(13, cell.height() - 4);
  return QRect(cell.left() + 3, cell.center().y() - size / 2, size, size);
}

void IndicatorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const auto kind = static_cast<GridRowKind>(index.data(GroupingProxy::RowKindRole).toInt());
  painter->save();
  const QColor fill =
      m_look->header.color.isValid() ? m_look->header.color : option.palette.color(QPalette::Button);
  PaintCellFrame(painter, option.rect, fill, m_look->gridLine);
  QRect r = option.rect.adjusted(1, 1, -2, -2);
  // A group footer gets just fill and frame. The painter is restored here too, to match the save
  // above.
  if (kind == GridRowKind::GroupFooter) {
    painter->restore();
    return;
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  QFont font = m_look->dataFont;
  int align = Qt::AlignLeft | Qt::AlignVCenter;
  QColor color = option.palette.color(QPalette::WindowText);
  // The '[' test comes first, so a text holding both marks is drawn right-aligned as a group mark.
  // Text with neither mark is handled as a data row's number.
  if (text.contains(QLatin1Char('['))) {
    font.setPointSize(m_look->titleFontSize);
    font.setBold(true);
    color = GroupMarkColor();
    align = Qt::AlignRight | Qt::AlignVCenter;
  } else if (text.contains(QLatin1Char('('))) {
    font.setPointSize(m_look->titleFontSize);
    font.setBold(true);
    color = GroupCountColor();
    align = Qt::AlignCenter;
  } else {
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
      font.setBold(true);
      color = SelectedNumberColor();
    }
    if (m_look->dataRowCheckBoxes) {
      const QRect box = CheckBoxRect(option.rect);
      PaintIndicatorCheckBox(painter, box, selected ? Qt::Checked : Qt::Unchecked, option.widget);
      // Moves the text clear of the box: with the cell at x 0 and a 13 pixel box, the box ends at
      // 15 and the text starts at 20.
      r.setLeft(box.right() + 3);
    }
  }
  painter->setFont(font);
  painter->setPen(color);
  painter->drawText(r.adjusted(2, 0, 0, 0), align, text);
  painter->restore();
}

QSize IndicatorDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(35, m_look->rowHeight);
}

// Handles left presses and double clicks on a data row's check box; other events return false and
// are left to the view.
bool IndicatorDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  if (!m_look->dataRowCheckBoxes) return false;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !CheckBoxRect(option.rect).contains(mouse->position().toPoint()))
    return false;
  if (static_cast<GridRowKind>(index.data(GroupingProxy::RowKindRole).toInt()) != GridRowKind::Data)
    return false;
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  if (!view || !view->selectionModel()) return false;
  // A double click arrives after a press that has already toggled the row. It is consumed without
  // toggling again, otherwise the row would switch back.
  if (event->type() == QEvent::MouseButtonPress)
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
  return true;
}

}  // namespace plat::ui

#include "moc_IndicatorDelegate.cpp"
