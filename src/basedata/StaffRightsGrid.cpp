/*
 * Shows the staff editor's rights as a table and turns mouse presses and menu commands into
 * changes of the marks. ResetRightsGrid clears the marks and leaves two columns; ShowRightsGroup
 * then adds the operation columns and copies the marks into them, so it has to follow any loading
 * of marks. Changes by press or menu all end in SetCell, which writes the mark and the cell text
 * together. The marks are held by reference and must outlive the grid.
 */
#include "basedata/StaffRightsGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/RightCatalogue.h"

namespace basedata {
namespace {

// Columns run from 0 to 9, so a column's index is also its operation number and needs no offset
// when it is passed to the marks or the catalogue.
constexpr int kColumns = StaffRightMarks::kLastColumn + 1;  // 2 fixed + 8 operations
const QColor kFixedColor(0xF0, 0xF0, 0xF0);

// Fixed cells centred on the button face; operation cells a red bold mark on
// white, the selection never showing there.
class RightsCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The module name goes through the default painting, so a selected name still looks selected.
  // Operation cells are drawn by hand and never look at the selected state.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool fixed = index.row() == 0 || index.column() == 0;
    if (!fixed && index.column() == 1) {
      QStyleOptionViewItem plain(option);
      if (!(option.state & QStyle::State_Selected)) {
        painter->fillRect(option.rect, kFixedColor);
        plain.backgroundBrush = kFixedColor;
      }
      QStyledItemDelegate::paint(painter, plain, index);
      return;
    }
    // The view uses one painter for many cells; without save and restore the red pen and the
    // background work here would carry over into the next cell.
    painter->save();
    painter->fillRect(option.rect, fixed ? kFixedColor : QColor(Qt::white));
    QFont font = option.font;
    if (!fixed) {
      font.setBold(true);
      painter->setPen(Qt::red);
    } else {
      painter->setPen(option.palette.color(QPalette::WindowText));
    }
    painter->setFont(font);
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, index.data().toString());
    painter->restore();
  }
};

}  // namespace

StaffRightsGrid::StaffRightsGrid(StaffRightMarks& marks, QWidget* parent)
    : QTableWidget(parent), m_marks(marks) {
  setObjectName(QStringLiteral("StringGrid1"));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(20);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setTabKeyNavigation(true);
  setItemDelegate(new RightsCellDelegate(this));
  setToolTip(QStringLiteral("单击右键批量处理"));
  setContextMenuPolicy(Qt::CustomContextMenu);
  setColumnCount(2);
  setRowCount(20);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  N4 = PopupMenu2->addAction(QStringLiteral("添加所有权限"));
  N5 = PopupMenu2->addAction(QStringLiteral("清除所有权限"));
  PopupMenu2->addSeparator();
  N7 = PopupMenu2->addAction(QStringLiteral("添加本行所有权限"));
  N8 = PopupMenu2->addAction(QStringLiteral("清除本行所有权限"));
  PopupMenu2->addSeparator();
  N10 = PopupMenu2->addAction(QStringLiteral("添加本列所有权限"));
  N11 = PopupMenu2->addAction(QStringLiteral("清除本列所有权限"));
  connect(N4, &QAction::triggered, this, [this] { SetAllRights(true); });
  connect(N5, &QAction::triggered, this, [this] { SetAllRights(false); });
  connect(N7, &QAction::triggered, this, [this] { SetRowRights(true); });
  connect(N8, &QAction::triggered, this, [this] { SetRowRights(false); });
  connect(N10, &QAction::triggered, this, [this] { SetColumnRights(true); });
  connect(N11, &QAction::triggered, this, [this] { SetColumnRights(false); });
  // A scroll area reports this position in viewport coordinates, so the viewport does the mapping
  // to the screen.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu2->popup(viewport()->mapToGlobal(at)); });
  // Qt reports -1 when no cell is current, for instance after the table was cleared. It is stored
  // as 0, which the row and column commands take as no selection.
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    SelRow = qMax(row, 0);
    SelCol = qMax(column, 0);
  });
}

// A table widget returns null for a cell never filled, so the item is made on first use. Its flags
// leave out editing, and the table owns it after setItem.
QTableWidgetItem* StaffRightsGrid::CellItem(int row, int column) {
  QTableWidgetItem* cell = item(row, column);
  if (cell == nullptr) {
    cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, column, cell);
  }
  return cell;
}

void StaffRightsGrid::ResetRightsGrid() {
  m_marks.Reset();
  // This deletes the items too, so the fixed texts are written again below. With two columns left,
  // SetCell refuses operation cells until ShowRightsGroup has run.
  clear();
  setColumnCount(2);
  setColumnWidth(0, 25);
  setColumnWidth(1, 160);
  setRowCount(StaffRightMarks::kRows + 1);
  CellItem(0, 0)->setText(QStringLiteral("序"));
  CellItem(0, 1)->setText(QStringLiteral("模块名称"));
  for (int r = 1; r <= StaffRightMarks::kRows; ++r) {
    CellItem(r, 0)->setText(QString::number(r));
    CellItem(r, 1)->setText(core::RightModuleName(r));
  }
}

void StaffRightsGrid::ShowRightsGroup(int pageWidth) {
  setColumnCount(kColumns);
  setRowCount(StaffRightMarks::kRows + 1);
  // The eight operation columns share what the fixed columns and a 50 pixel reserve leave. With
  // widths 25 and 160, a page of 1035 gives (1035 - 50 - 160 - 25) / 8 = 100 each.
  const int width = (pageWidth - 50 - columnWidth(1) - columnWidth(0)) / 8;
  for (int c = StaffRightMarks::kFirstColumn; c < kColumns; ++c) {
    setColumnWidth(c, width);
    CellItem(0, c)->setText(core::RightOperationName(c));
  }
  for (int r = 1; r <= StaffRightMarks::kRows; ++r) {
    CellItem(r, 1)->setText(core::RightModuleName(r));
    for (int c = StaffRightMarks::kFirstColumn; c < kColumns; ++c)
      CellItem(r, c)->setText(m_marks.Marked(r, c) ? RightMark : QString());
  }
}

void StaffRightsGrid::SetCell(int row, int column, bool granted) {
  // Cells whose column is not shown keep their mark, and so do rows without a module name. The
  // bulk commands rely on this and pass every cell without checks of their own.
  if (!StaffRightMarks::IsCell(row, column) || column >= columnCount()) return;
  QTableWidgetItem* name = item(row, 1);
  if (name == nullptr || name->text().isEmpty()) return;
  m_marks.Set(row, column, granted);
  CellItem(row, column)->setText(granted ? RightMark : QString());
}

// An operation column without a caption takes no toggles. The new state comes from the marks, not
// from the cell's text.
void StaffRightsGrid::ToggleCell(int row, int column) {
  QTableWidgetItem* header = item(0, column);
  if (header == nullptr || header->text().isEmpty()) return;
  SetCell(row, column, !m_marks.Marked(row, column));
}

void StaffRightsGrid::SetAllRights(bool granted) {
  if (rowCount() < 2) return;
  for (int r = 1; r < rowCount(); ++r)
    for (int c = StaffRightMarks::kFirstColumn; c < columnCount(); ++c) SetCell(r, c, granted);
}

void StaffRightsGrid::SetRowRights(bool granted) {
  // Row 0 is the caption row and also stands for no selection, so the command does nothing there.
  if (SelRow == 0 || columnCount() < 2) return;
  for (int c = StaffRightMarks::kFirstColumn; c < columnCount(); ++c) SetCell(SelRow, c, granted);
}

void StaffRightsGrid::SetColumnRights(bool granted) {
  // Columns 0 and 1 hold the number and the name; only from column 2 on is there a right to set.
  if (SelCol < StaffRightMarks::kFirstColumn || rowCount() < 2) return;
  for (int r = 1; r < rowCount(); ++r) SetCell(r, SelCol, granted);
}

// The base class is not called, so selection is done here. A right press moves it too, which makes
// the menu's row and column commands act on the cell under the pointer.
void StaffRightsGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid()) {
    setCurrentCell(at.row(), at.column());
    // Set directly as well, because pressing the cell that is already current raises no change
    // signal.
    SelRow = at.row();
    SelCol = at.column();
  }
  // Only a left press on the operation cell under the pointer changes a right.
  if (event->button() == Qt::LeftButton && at.isValid() && at.row() >= 1 &&
      at.column() >= StaffRightMarks::kFirstColumn) {
    ToggleCell(at.row(), at.column());
  }
  event->accept();
}

void StaffRightsGrid::keyPressEvent(QKeyEvent* event) {
  // Moving between cells only; no key changes a right.
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      QTableWidget::keyPressEvent(event);
      return;
    default:
      // An ignored key goes on to the parent widget, so the dialog still gets keys such as Esc.
      event->ignore();
  }
}

}  // namespace basedata

#include "moc_StaffRightsGrid.cpp"
