/*
 * Paints a flat row model by hand and turns clicks and keys into group toggles or cell moves.
 * paintEvent finds the exposed rows and passes each to DrawRow, which branches on the row's kind;
 * the geometry helpers it relies on also serve the mouse handlers, so a button is hit where it is
 * drawn. Expansion state lives in the proxy, fonts and colours in the look. With cell navigation
 * on, keyPressEvent and closeEditor both go through NextCell and MoveToCell, and m_movingCell
 * keeps a close caused by such a move from starting another.
 */
#include "platform/grid/GridView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/grid/CellDelegate.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {

namespace {
constexpr int kLevelIndent = 16;
// Being odd, the size leaves a true centre pixel, so the plus sign's arms of 3 pixels are even on
// both sides.
constexpr int kButtonSize = 11;
}  // namespace

GridView::GridView(GroupingProxy* proxy, const GridLook* look, QWidget* parent)
    : RowTableView(parent), m_proxy(proxy), m_look(look) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setFrameShape(QFrame::NoFrame);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked);
  setTabKeyNavigation(false);
}

// An invalid index counts as no group row, so the handlers may pass the result of indexAt or
// currentIndex unchecked.
bool GridView::IsGroupRow(const QModelIndex& index) const {
  return index.isValid() && m_proxy->Kind(index.siblingAtColumn(0)) == GridRowKind::Group;
}

bool GridView::IsExpanded(const QModelIndex& groupRow) const {
  return m_proxy->IsExpanded(groupRow.siblingAtColumn(0));
}

void GridView::SetExpanded(const QModelIndex& groupRow, bool expanded) {
  m_proxy->SetExpanded(groupRow.siblingAtColumn(0), expanded);
}

// The left edge is a viewport position, so it already includes horizontal scrolling and can be
// negative.
QRect GridView::SectionRect(int logical, const QRect& row) const {
  return QRect(header()->sectionViewportPosition(logical), row.top(), header()->sectionSize(logical),
               row.height());
}

int GridView::FirstDataSection() const {
  // Walks the display order, not the logical one, so after columns are moved the result is still
  // the leftmost shown. Logical section 0 is the indicator and is passed over.
  for (int v = 0; v < header()->count(); ++v) {
    const int logical = header()->logicalIndex(v);
    if (logical > 0 && !header()->isSectionHidden(logical)) return logical;
  }
  return -1;
}

QRect GridView::ExpandButtonRect(const QModelIndex& groupRow) const {
  const int first = FirstDataSection();
  // The rectangle is empty when this view draws no titles or has no data column to put the button
  // in.
  if (!m_showsTitle || first < 0) return {};
  const int top = rowViewportPosition(groupRow.row());
  const int level = groupRow.data(GroupingProxy::LevelRole).toInt();
  // Each group level shifts the button by 16 pixels: at level 2 it starts 4 + 2 * 16 = 36 pixels
  // into the column. In a row 24 pixels high its top lies 12 - 5 = 7 pixels below the row's top.
  const int x = header()->sectionViewportPosition(first) + 4 + level * kLevelIndent;
  return QRect(x, top + rowHeight(groupRow.row()) / 2 - kButtonSize / 2, kButtonSize, kButtonSize);
}

void GridView::DrawRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
  const auto kind = static_cast<GridRowKind>(index.data(GroupingProxy::RowKindRole).toInt());
  if (kind == GridRowKind::Group) return DrawGroupRow(painter, option, index);
  if (kind == GridRowKind::GroupFooter) return DrawFooterRow(painter, option, index);
  QStyleOptionViewItem opt = option;
  // Striping goes by the row's position in the view, so group and footer rows count too and
  // opening a group can change the stripe of the rows below it.
  if (index.row() % 2 == 1) opt.features |= QStyleOptionViewItem::Alternate;
  // The cell in column 0 decides for the whole row, so every cell of a row is painted with the
  // same selection state.
  const bool selected = selectionModel() && selectionModel()->isSelected(index.siblingAtColumn(0));
  for (int logical = 0; logical < header()->count(); ++logical) {
    if (header()->isSectionHidden(logical)) continue;
    opt.rect = SectionRect(logical, option.rect);
    // Sections scrolled wholly out of sight are skipped before their delegate is asked to paint.
    if (opt.rect.right() < 0 || opt.rect.left() > viewport()->width()) continue;
    const QModelIndex cell = index.siblingAtColumn(logical);
    opt.index = cell;
    opt.state = option.state & ~QStyle::State_Selected;
    if (selected) opt.state |= QStyle::State_Selected;
    itemDelegateForIndex(cell)->paint(painter, opt, cell);
  }
}

void GridView::DrawGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const GridStyle& group = m_look->group;
  const GridStyle& summary = m_look->groupSummary;
  painter->save();
  // Spans the viewport and not just the columns, so the group colour runs on past the last
  // section.
  const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
  painter->fillRect(row, group.color);
  painter->setPen(m_look->gridLine);
  painter->drawLine(row.bottomLeft(), row.bottomRight());
  // Summaries shown in the group row, under their columns; the title runs up to the first of them.
  int titleEnd = row.right();
  const int first = FirstDataSection();
  painter->setFont(m_look->FontOf(summary));
  painter->setPen(summary.textColor.isValid() ? summary.textColor : palette().color(QPalette::Text));
  for (int logical = 1; logical < header()->count(); ++logical) {
    if (header()->isSectionHidden(logical)) continue;
    const QString text = index.siblingAtColumn(logical).data().toString();
    if (text.isEmpty()) continue;
    const QRect cell = SectionRect(logical, option.rect).adjusted(4, 0, -5, -1);
    // The summary under the first data column must not shorten the title: its cell starts where
    // the title's column starts, and the title would end before it began.
    if (logical != first) titleEnd = qMin(titleEnd, cell.left() - 4);
    painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
  }
  // Indicator cell.
  if (!header()->isSectionHidden(0)) {
    // The background is already filled here, so the delegate's indicator cell is painted on top of
    // it.
    QStyleOptionViewItem opt = option;
    opt.rect = SectionRect(0, option.rect);
    opt.index = index.siblingAtColumn(0);
    itemDelegateForIndex(opt.index)->paint(painter, opt, opt.index);
  }
  if (m_showsTitle && first >= 0) {
    const QRect button = ExpandButtonRect(index);
    painter->setPen(palette().color(QPalette::Mid));
    painter->setBrush(palette().color(QPalette::Base));
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    painter->setPen(palette().color(QPalette::Text));
    const QPoint c = button.center();
    painter->drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
    // The horizontal stroke alone reads as minus for an open group; the vertical one makes it a
    // plus for a closed group.
    if (!IsExpanded(index)) painter->drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
    // With the button's right edge at 30 and titleEnd at 200, the title starts at 36 and is 164
    // wide. A summary close to the button can make the width negative, which is why the elision
    // below clamps it to 0.
    const QRect title(button.right() + 6, row.top(), titleEnd - button.right() - 6, row.height());
    painter->setFont(m_look->FontOf(group));
    painter->setPen(group.textColor.isValid() ? group.textColor : palette().color(QPalette::Text));
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(GroupingProxy::GroupTitleRole).toString(),
                                                        Qt::ElideRight, qMax(0, title.width())));
  }
  painter->restore();
}

void GridView::DrawFooterRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const GridStyle& style = m_look->groupSummary;
  painter->save();
  painter->setFont(m_look->FontOf(style));
  for (int logical = 0; logical < header()->count(); ++logical) {
    if (header()->isSectionHidden(logical)) continue;
    const QRect cell = SectionRect(logical, option.rect);
    // The frame is painted before the empty-text test, so columns without a summary still get
    // their background and grid lines.
    PaintCellFrame(painter, cell, logical == 0 ? m_look->header.color : style.color, m_look->gridLine);
    if (logical == 0) continue;
    const QString text = index.siblingAtColumn(logical).data().toString();
    if (text.isEmpty()) continue;
    // Only the first character is looked at: "12.50" and "-3" are aligned right, "合计" left.
    const bool number = text.front().isDigit() || text.front() == QLatin1Char('-');
    painter->setPen(style.textColor.isValid() ? style.textColor : palette().color(QPalette::Text));
    painter->drawText(cell.adjusted(4, 0, -5, -1),
                      (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
  }
  painter->restore();
}

void GridView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, palette().color(QPalette::Base));
  const int rows = model() ? model()->rowCount() : 0;
  if (rows == 0) {
    if (m_showsNoData) DrawNoDataText(&painter);
    return;
  }
  const int first = rowAt(area.top());
  // No row at the top of the exposed area means it lies below the last row, where the background
  // is enough.
  if (first < 0) return;
  int last = rowAt(area.bottom());
  // The exposed area reaches below the last row, so painting stops at that row.
  if (last < 0) last = rows - 1;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The state starts empty and never carries the selected flag here; DrawRow adds that row by row.
  option.state = QStyle::State_None;
  if (isEnabled()) option.state |= QStyle::State_Enabled;
  if (window()->isActiveWindow()) option.state |= QStyle::State_Active;
  for (int r = first; r <= last; ++r) {
    option.rect = QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r));
    DrawRow(&painter, option, model()->index(r, 0));
  }
}

void GridView::CommitEdit() {
  // The list is a copy of the viewport's direct children, so closing an editor does not disturb
  // the loop.
  const auto editors = viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* editor : editors) {
    // A closed editor is hidden first and deleted later, so a hidden one has already been dealt
    // with.
    if (editor->isHidden()) continue;
    // Committing has to come first, as closing with NoHint does not write the value.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void GridView::DrawNoDataText(QPainter* painter) const {
  if (m_look->noDataText.isEmpty()) return;
  painter->setFont(m_look->FontOf(m_look->background));
  painter->setPen(m_look->background.textColor.isValid() ? m_look->background.textColor
                                                         : palette().color(QPalette::PlaceholderText));
  // Centred in the whole viewport and not in the exposed area, so a partial repaint puts the text
  // in the same place.
  painter->drawText(viewport()->rect(), Qt::AlignCenter, m_look->noDataText);
}

void GridView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  // The margin of 3 pixels widens the button's target from 11 to 17 pixels square. Returning
  // before the base class leaves selection and current cell as they were.
  if (event->button() == Qt::LeftButton && IsGroupRow(index) &&
      ExpandButtonRect(index.siblingAtColumn(0)).adjusted(-3, -3, 3, 3).contains(pos)) {
    SetExpanded(index, !IsExpanded(index));
    event->accept();
    return;
  }
  RowTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Works anywhere on the group row. On the button, the first press has already toggled the group,
  // so the double click toggles it back, as two single clicks would.
  if (event->button() == Qt::LeftButton && IsGroupRow(index)) {
    SetExpanded(index, !IsExpanded(index));
    event->accept();
    return;
  }
  RowTableView::mouseDoubleClickEvent(event);
}

void GridView::SetCellNavigation(bool on) {
  m_cellNavigation = on;
  // Tab reaches keyPressEvent only with tab navigation on.
  setTabKeyNavigation(on);
}

// Expects a step of 1 or -1, since a wrap changes the row by one only. With columns shown as 2, 1,
// 3 and five rows, a step on from row 4, column 3 gives row 0, column 2, and a step back from
// there returns to row 4, column 3. Group and footer rows are not skipped.
QModelIndex GridView::NextCell(const QModelIndex& from, int step) const {
  const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
  QVector<int> columns;  // shown data columns in display order; section 0 is the indicator
  for (int v = 0; v < header()->count(); ++v) {
    const int logical = header()->logicalIndex(v);
    if (logical > 0 && !header()->isSectionHidden(logical)) columns << logical;
  }
  if (rows == 0 || columns.isEmpty()) return {};
  // Without a starting cell, a step forward gives the first cell and a step back the last one.
  if (!from.isValid())
    return model()->index(step > 0 ? 0 : rows - 1, step > 0 ? columns.first() : columns.last(), rootIndex());
  int position = columns.indexOf(from.column());
  int row = from.row();
  // A column this view does not show is taken as just outside the row's end, so the step lands on
  // the first or last shown column of the same row.
  position = position < 0 ? (step > 0 ? -1 : columns.size()) : position;
  position += step;
  if (position >= columns.size()) {
    position = 0;
    row = (row + 1) % rows;
  } else if (position < 0) {
    position = columns.size() - 1;
    row = (row + rows - 1) % rows;
  }
  return model()->index(row, columns[position], rootIndex());
}

void GridView::MoveToCell(const QModelIndex& next) {
  if (!next.isValid()) return;
  // Leaving a cell commits and closes its open editor (currentChanged).
  m_movingCell = true;
  // The flag must stay raised for the whole call, because the editor is closed from within it.
  setCurrentIndex(next);
  m_movingCell = false;
}

void GridView::commitData(QWidget* editor) {
  // The grid's two views share their delegates: the other view's editors are not ours.
  if (editor != nullptr && editor->parentWidget() != viewport()) return;
  RowTableView::commitData(editor);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (editor != nullptr && editor->parentWidget() != viewport()) return;
  const bool forward =
      hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::SubmitModelCache;
  const bool back = hint == QAbstractItemDelegate::EditPreviousItem;
  // An editor already closed by leaving its cell moves nothing.
  const bool open = editor != nullptr && !editor->isHidden();
  // Other hints, such as the one for Escape, move nothing and go to the base class unchanged.
  if (!m_cellNavigation || m_movingCell || !open || !(forward || back)) {
    RowTableView::closeEditor(editor, hint);
    return;
  }
  // Tab or Enter in an editor: the value is committed, then the next cell
  // takes the focus without opening its editor.
  RowTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache
                                        ? QAbstractItemDelegate::SubmitModelCache
                                        : QAbstractItemDelegate::NoHint);
  // The close above leaves the current cell alone, so the step counts from the cell just edited.
  MoveToCell(NextCell(currentIndex(), back ? -1 : 1));
}

void GridView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  if (m_cellNavigation) {
    // Tab reaches the view from editors that hand it on (a spin box's own
    // line edit); Enter in an editor is the delegate's, which closes it.
    const int key = event->key();
    const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Tab moves on even while an editor is open; Enter during editing falls through to the code
    // below.
    if (tab || (enter && state() != EditingState)) {
      // Shift+Tab normally arrives as Key_Backtab, while Shift+Enter is known only by its
      // modifier.
      const bool back = key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
      MoveToCell(NextCell(current, back ? -1 : 1));
      event->accept();
      return;
    }
  }
  // On a group row these keys are consumed even when the group is already in the wanted state, so
  // Left and Right do not move the current cell there.
  if (IsGroupRow(current)) {
    switch (event->key()) {
      case Qt::Key_Right:
      case Qt::Key_Plus:
        SetExpanded(current, true);
        event->accept();
        return;
      case Qt::Key_Left:
      case Qt::Key_Minus:
        SetExpanded(current, false);
        event->accept();
        return;
      default:
        break;
    }
  }
  RowTableView::keyPressEvent(event);
}

}  // namespace plat::ui

#include "moc_GridView.cpp"
