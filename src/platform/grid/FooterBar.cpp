/*
 * Paints the footer summaries in cells that take their position and width from the header's
 * sections, with texts from the grouping proxy and colours and fonts from the shared look. Header
 * resizes, model resets and summary changes repaint it and schedule one deferred pass that widens
 * sections too narrow for their total. The proxy, header and look are kept as plain pointers and
 * must outlive the bar's use of them.
 */
#include "platform/grid/FooterBar.h"

#include <QHeaderView>
#include <QPainter>
#include <QTimer>

#include "platform/grid/CellDelegate.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {
namespace {

constexpr int kTextLeft = 4;     // room before a footer text
constexpr int kTextMargins = 9;  // before and after it

}  // namespace

FooterBar::FooterBar(const GroupingProxy* proxy, QHeaderView* header, const GridLook* look, QWidget* parent)
    : QWidget(parent), m_proxy(proxy), m_header(header), m_look(look) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto repaint = [this] { update(); };
  // A total ("本页合计" or its figure) is never cut by its column: the column
  // grows to it, once the layout has set the widths it wants.
  auto fit = [this] {
    update();
    // Many signals in one layout pass lead to a single fit, run when control returns to the event
    // loop.
    if (m_fitPending) return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
      m_fitPending = false;
      FitSectionsToTotals();
    });
  };
  connect(header, &QHeaderView::sectionResized, this, fit);
  connect(header, &QHeaderView::geometriesChanged, this, repaint);
  connect(proxy, &QAbstractItemModel::modelReset, this, fit);
  connect(proxy, &GroupingProxy::summariesChanged, this, fit);
}

int FooterBar::TextRoom(int logical) const {
  const QString text = m_proxy->FooterText(logical);
  if (text.isEmpty()) return 0;
  // A text 50 pixels wide asks for 60: painting takes off 9 for the margins and leaves 51, so the
  // text is not elided.
  return QFontMetrics(m_look->FontOf(m_look->footer)).horizontalAdvance(text) + kTextMargins + 1;
}

void FooterBar::FitSectionsToTotals() {
  // Starts at 1 because the indicator has no total. Hidden sections and those whose resize mode is
  // not Interactive keep their width.
  for (int logical = 1; logical < m_header->count(); ++logical) {
    if (m_header->isSectionHidden(logical) ||
        m_header->sectionResizeMode(logical) != QHeaderView::Interactive)
      continue;
    const int room = TextRoom(logical);
    // Sections only grow here. The resize schedules another fit, which finds enough room and
    // changes nothing, so the cycle ends.
    if (m_header->sectionSize(logical) < room) m_header->resizeSection(logical, room);
  }
}

QSize FooterBar::sizeHint() const { return QSize(100, m_look->rowHeight + 4); }

void FooterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const GridStyle& style = m_look->footer;
  painter.fillRect(rect(), style.color.isValid() ? style.color : palette().color(QPalette::Window));
  painter.setFont(m_look->FontOf(style));
  for (int logical = 0; logical < m_header->count(); ++logical) {
    if (m_header->isSectionHidden(logical)) continue;
    const QRect cell(m_header->sectionViewportPosition(logical), 0, m_header->sectionSize(logical), height());
    if (cell.right() < 0 || cell.left() > width()) continue;
    PaintCellFrame(&painter, cell, style.color, m_look->gridLine);
    if (logical == 0) continue;
    const QString text = m_proxy->FooterText(logical);
    if (text.isEmpty()) continue;
    // Amounts go to the right by column kind or by their first character: "-12.50" is
    // right-aligned in a text column, a label such as "本页合计" left-aligned.
    const ColumnEditorKind kind = m_proxy->ShownColumn(logical).def.kind;
    const bool number = kind == ColumnEditorKind::Currency || kind == ColumnEditorKind::Calc ||
                        text.front().isDigit() || text.front() == QLatin1Char('-');
    painter.setPen(style.textColor.isValid() ? style.textColor : palette().color(QPalette::WindowText));
    const QRect r = cell.adjusted(kTextLeft, 0, kTextLeft - kTextMargins, -1);
    painter.drawText(r, (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
  }
  painter.setPen(m_look->gridLine);
  painter.drawLine(0, 0, width(), 0);
}

}  // namespace plat::ui

#include "moc_FooterBar.cpp"
