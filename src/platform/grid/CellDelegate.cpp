/*
 * Paints the data cells of a grid and handles their editing. For each cell, paint first settles a
 * style from the row's look and the optional custom draw callback, then draws background and grid
 * lines, then the content by the column's editor kind. Column definitions and raw values come from
 * the grouping proxy, fonts and colours from the shared look; the delegate keeps neither itself,
 * so both must outlive it. Check boxes are toggled straight in the model, while other editable
 * kinds open the standard editor.
 */
#include "platform/grid/CellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

#include "platform/grid/CellText.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {

namespace {

// Pixels left free at either side of a cell's text, and between an image and its text.
constexpr int kPadding = 4;

// Drawing and click test both place the box with this. It is 14 pixels at most and leaves 4 of the
// height free: a cell 16 high gets a box of 12.
QRect CheckBoxRect(const QRect& cell) {
  const int size = qMin(14, cell.height() - 4);
  return QRect(cell.center().x() - size / 2, cell.center().y() - size / 2, size, size);
}

bool Editable(ColumnEditorKind kind) {
  switch (kind) {
    case ColumnEditorKind::Text:
    case ColumnEditorKind::CheckBox:
    case ColumnEditorKind::Currency:
    case ColumnEditorKind::Date:
    case ColumnEditorKind::Calc:
    case ColumnEditorKind::Combo:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Draws only the right and bottom lines, inside the rectangle, so cells side by side show one line
// between them and not two.
void PaintCellFrame(QPainter* painter, const QRect& rect, const QColor& background, const QColor& line) {
  // An unset colour keeps the background already painted (a plain fill would be black).
  if (background.isValid()) painter->fillRect(rect, background);
  painter->setPen(line);
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
}

CellDelegate::CellDelegate(const GroupingProxy* proxy, const GridLook* look, QObject* parent)
    : QStyledItemDelegate(parent), m_proxy(proxy), m_look(look) {}

// Selection goes before the odd and even row styles. A colour the chosen style leaves unset falls
// back to the content style's background or the palette's text colour. The custom draw callback
// runs last, on the filled style, so it can override any of it.
CellStyle CellDelegate::StyleOf(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const bool odd = option.features & QStyleOptionViewItem::Alternate;
  const GridStyle& base = selected ? m_look->selection : (odd ? m_look->contentOdd : m_look->contentEven);
  CellStyle style;
  style.background = base.color.isValid() ? base.color : m_look->content.color;
  style.textColor = base.textColor.isValid() ? base.textColor : option.palette.color(QPalette::Text);
  style.bold = base.bold;
  if (m_look->customDrawCell && index.column() >= 1) {
    // Column 0 is the row indicator and is kept out by the check above; the proxy is asked only
    // for columns from 1 on.
    const GroupingProxy::BoundColumn& bound = m_proxy->ShownColumn(index.column());
    CellContext ctx;
    ctx.recordIndex = index.data(GroupingProxy::RecordIndexRole).toInt();
    ctx.column = bound.gridIndex;
    ctx.field = bound.def.field;
    ctx.value = index.data(GroupingProxy::ValueRole);
    ctx.text = index.data(Qt::DisplayRole).toString();
    ctx.selected = selected;
    ctx.rowKind = GridRowKind::Data;
    // The callback reads other fields of the same row through this index, copied into the
    // function. A model index holds only until the model changes, so rowValue is for use during
    // the call, not for keeping. A field without a column gives an invalid QVariant.
    const QModelIndex row = index;
    const GroupingProxy* proxy = m_proxy;
    ctx.rowValue = [proxy, row](const QString& field) {
      const int col = proxy->ProxyColumnOfField(field);
      return col < 0 ? QVariant() : row.siblingAtColumn(col).data(GroupingProxy::ValueRole);
    };
    m_look->customDrawCell(ctx, style);
  }
  return style;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const CellStyle style = StyleOf(option, index);
  painter->save();
  PaintCellFrame(painter, option.rect, style.background, m_look->gridLine);
  // Leaves out the last pixel column and row, where the grid lines were just drawn: a cell of 100
  // by 20 gives its content 99 by 19, and the clip keeps long text off the lines.
  const QRect inner = option.rect.adjusted(0, 0, -1, -1);
  painter->setClipRect(inner);
  PaintContent(painter, inner, option, index, style);
  painter->restore();
}

void CellDelegate::PaintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                                const QModelIndex& index, const CellStyle& style) const {
  const GroupingProxy::BoundColumn& bound = m_proxy->ShownColumn(index.column());
  const GridColumn& column = bound.def;
  const QVariant value = index.data(GroupingProxy::ValueRole);
  QFont font = m_look->dataFont;
  font.setBold(style.bold);
  font.setStrikeOut(style.strikeOut);
  painter->setFont(font);
  painter->setPen(style.textColor);
  const QRect textRect = rect.adjusted(kPadding, 0, -kPadding, 0);
  switch (column.kind) {
    case ColumnEditorKind::Image: {
      QPixmap pixmap;
      if (value.typeId() == QMetaType::QByteArray && pixmap.loadFromData(value.toByteArray()))
        painter->drawPixmap(rect, pixmap.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
      return;
    }
    case ColumnEditorKind::CheckBox: {
      QStyleOptionButton box;
      box.rect = CheckBoxRect(rect);
      box.state = QStyle::State_Enabled | (IsCheckedValue(value) ? QStyle::State_On : QStyle::State_Off);
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
      return;
    }
    // The text shown is the description of the first item whose value equals the cell's, not the
    // display text. A value that is no integer, or that no item has, leaves the cell blank.
    case ColumnEditorKind::ImageCombo: {
      QRect r = textRect;
      bool ok = false;
      const int code = value.toInt(&ok);
      for (const ImageComboItem& item : column.items) {
        if (!ok || item.value != code) continue;
        // An index outside the image list draws no image, and the text then starts at the left
        // padding. With an image 16 wide the text moves right by 20.
        if (item.imageIndex >= 0 && item.imageIndex < column.images.size()) {
          const int size = qMin(16, rect.height() - 2);
          column.images[item.imageIndex].paint(painter,
                                               QRect(r.left(), r.center().y() - size / 2, size, size));
          r.setLeft(r.left() + size + kPadding);
        }
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, item.description);
        break;
      }
      return;
    }
    case ColumnEditorKind::ProgressBar: {
      QStyleOptionProgressBar bar;
      bar.rect = rect.adjusted(2, 3, -2, -3);
      bar.minimum = 0;
      bar.maximum = 100;
      // Rounded first, then held to the bar's range: 99.6 shows as 100%, 130 as 100% and -5 as 0%.
      // The caption uses the same number as the bar.
      bar.progress = qBound(0, qRound(value.toDouble()), 100);
      bar.textVisible = true;
      bar.text = QString::number(bar.progress) + QLatin1Char('%');
      bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
      QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
      return;
    }
    case ColumnEditorKind::ButtonEdit: {
      // The button is about as wide as the cell is high, up to 20, and the text area is shortened
      // by that width so that the text is laid out beside it.
      const int w = qMin(rect.height(), 20);
      const QRect button(rect.right() - w + 1, rect.top() + 1, w - 1, rect.height() - 2);
      painter->drawText(textRect.adjusted(0, 0, -w, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        index.data(Qt::DisplayRole).toString());
      painter->fillRect(button, option.palette.button());
      painter->setPen(m_look->gridLine);
      painter->drawRect(button.adjusted(0, 0, -1, -1));
      painter->setPen(option.palette.color(QPalette::ButtonText));
      painter->drawText(button, Qt::AlignCenter, QStringLiteral("…"));
      return;
    }
    default: {
      // Currency and Calc columns align right whatever they hold; a Text column decides cell by
      // cell, so numbers and words in it may align differently.
      const bool number = column.kind == ColumnEditorKind::Currency ||
                          column.kind == ColumnEditorKind::Calc ||
                          (column.kind == ColumnEditorKind::Text && IsNumericValue(value));
      const QString text = index.data(Qt::DisplayRole).toString();
      const Qt::Alignment align = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
      // Wrapped text may need several lines; otherwise it stays on one line and is cut with an
      // ellipsis at the padded width.
      if (m_look->cellAutoHeight) {
        painter->drawText(textRect, align | Qt::TextWordWrap, text);
      } else {
        painter->drawText(textRect, align,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
      }
    }
  }
}

// The height comes from the look and not from the content; the indicator column has no column
// definition, so it gets a fixed width.
QSize CellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int width = index.column() >= 1 ? m_proxy->ShownColumn(index.column()).def.width : 35;
  return QSize(width, m_look->rowHeight);
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  if (index.column() < 1) return nullptr;
  const ColumnEditorKind kind = m_proxy->ShownColumn(index.column()).def.kind;
  // A check box gets no editor widget because editorEvent changes its value directly.
  if (!Editable(kind) || kind == ColumnEditorKind::CheckBox) return nullptr;
  return QStyledItemDelegate::createEditor(parent, option, index);
}

// Handles check box cells the model marks editable; false leaves the event to the view. Only a
// left release on the box itself or the space bar toggles, so a click beside it changes nothing. A
// double click counts as handled without toggling by itself.
bool CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  if (index.column() < 1 || !(index.flags() & Qt::ItemIsEditable)) return false;
  if (m_proxy->ShownColumn(index.column()).def.kind != ColumnEditorKind::CheckBox) return false;
  const bool click =
      event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      CheckBoxRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
  const bool key =
      event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
  if (!click && !key) return event->type() == QEvent::MouseButtonDblClick;
  const bool checked = IsCheckedValue(index.data(GroupingProxy::ValueRole));
  // Stores 0 or 1 rather than a bool, and passes on whether the model took the value.
  return model->setData(index, checked ? 0 : 1, Qt::EditRole);
}

}  // namespace plat::ui

#include "moc_CellDelegate.cpp"
